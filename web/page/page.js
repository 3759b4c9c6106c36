// The page: hands the chosen or dropped files to the worker, shows each
// file's verdict and the progress, and downloads what comes back.
'use strict';

(() => {
    const element = (id) => document.getElementById(id);
    const input = element('files');
    const exact = element('exact');
    const status = element('status');
    const progress = element('progress');
    const table = element('verdicts');
    const again = element('download');
    const againLink = element('download-link');
    let rows = []; // the table's row for each file chosen, in the order chosen
    let items = []; // the rows of the files handed to the worker, by its numbers
    let refocus = false; // the input had the focus, which disabling it takes away
    let exactUsed = false; // whether the last files were converted in exact case
    let ended = ''; // what the status said when they were
    let downloadUrl = null;

    // Some locked-down browsers turn WebAssembly off.
    if (typeof WebAssembly !== 'object') {
        fail('This browser runs no WebAssembly, which the page converts with: open the page in one that does, or use the qconv command.');
        return;
    }
    // A copy of index.html without the files that came with it.
    if (typeof qconvModules !== 'object' || typeof qconvWorker !== 'function') {
        fail('The page is missing modules.js or worker.js: keep the files that came with index.html beside it.');
        return;
    }
    // The module with SIMD128 where the browser has it, else the one with
    // plain loops; ?module=plain asks for the plain one (browsers that run
    // the tests all have SIMD128).
    const fromHex = (hex) => Uint8Array.from(hex.match(/../g), (byte) => parseInt(byte, 16));
    const forcePlain = new URLSearchParams(location.search).get('module') === 'plain';
    const simd = forcePlain ? null : fromHex(qconvModules.simd);
    const module = simd !== null && WebAssembly.validate(simd) ? simd : fromHex(qconvModules.plain);
    let worker;
    try {
        worker = new Worker(URL.createObjectURL(new Blob([`(${qconvWorker})();`], { type: 'text/javascript' })));
    } catch (error) {
        cannotStart(error.message);
        return;
    }
    worker.postMessage({ module }, [module.buffer]);
    worker.onerror = (event) => cannotStart(event.message);
    worker.onmessage = ({ data }) => {
        if (data.ready) {
            element('unit').textContent = data.ready === 'simd128' ? 'SIMD128' : 'plain loops';
            ready('Choose the files to convert.');
        } else if (data.unusable) {
            cannotStart(data.unusable);
        } else if (data.verdicts) {
            data.verdicts.forEach((verdict, which) =>
                verdict.output !== undefined ? settle(items[which], 'converting', verdict.output)
                    : settle(items[which], 'refused', verdict.refusal));
        } else if (data.progress) {
            const { done, total } = data.progress;
            progress.value = total > 0 ? done / total : 1;
        } else if (data.converted) {
            const item = items[data.converted.which];
            settle(item, 'converted', `${item.cells[1].textContent} (${data.converted.size.toLocaleString('en')} bytes)`);
        } else if (data.failed) {
            settle(items[data.failed.which], 'failed', data.failed.message);
        } else if ('download' in data) {
            finish(data.download);
        } else if (data.stopped) {
            rows.filter((row) => row.dataset.state === 'converting').forEach((row) => settle(row, 'failed', 'not converted'));
            end(`The conversion stopped: ${data.stopped}. Choose the files again, or fewer at a time.`);
        }
    };

    input.addEventListener('change', () => {
        convert(Array.from(input.files, (file) => ({ file, folder: false })));
        input.value = ''; // so that the same files may be chosen again
    });
    document.addEventListener('dragover', (event) => {
        event.preventDefault();
        event.dataTransfer.dropEffect = input.disabled ? 'none' : 'copy';
    });
    document.addEventListener('drop', (event) => {
        event.preventDefault();
        if (input.disabled) {
            return;
        }
        // A folder comes as a file that cannot be read, or may read as empty.
        const dropped = Array.from(event.dataTransfer.items).filter((item) => item.kind === 'file').map((item) =>
            ({ file: item.getAsFile(), folder: item.webkitGetAsEntry?.()?.isDirectory === true }));
        if (dropped.length === 0) {
            status.textContent = 'Only files can be dropped here.';
        }
        convert(dropped);
    });
    exact.addEventListener('change', () => {
        if (document.body.dataset.state === 'ready' && rows.length > 0) {
            status.textContent = exact.checked !== exactUsed ? chooseAgain() : ended;
        }
    });

    function convert(chosen) {
        // A dialog opened before a drop started a conversion may still
        // choose files, disabled as the input is: two at once would cross.
        if (chosen.length === 0 || document.body.dataset.state !== 'ready') {
            return;
        }
        refocus = document.activeElement === input;
        exactUsed = exact.checked;
        input.disabled = true;
        document.body.dataset.state = 'converting';
        // The last output is let go: a large one holds much of the browser's memory.
        again.hidden = true;
        if (downloadUrl !== null) {
            URL.revokeObjectURL(downloadUrl);
            downloadUrl = null;
        }
        progress.hidden = false;
        progress.value = 0;
        status.textContent = `Converting ${count(chosen.length)}…`;
        const body = table.tBodies[0];
        body.replaceChildren();
        rows = chosen.map(({ file }) => {
            const row = body.insertRow();
            row.insertCell().textContent = file.name;
            row.insertCell();
            settle(row, 'converting', '');
            return row;
        });
        table.hidden = false;
        chosen.forEach(({ file, folder }, which) => folder && settle(rows[which], 'refused',
            `${file.name}: a folder; choose or drop the files in it.`));
        items = rows.filter((row, which) => !chosen[which].folder);
        const files = chosen.filter(({ folder }) => !folder).map(({ file }) => file);
        if (files.length === 0) {
            finish(null);
        } else {
            worker.postMessage({ files, exact: exactUsed });
        }
    }

    function settle(row, state, text) {
        row.dataset.state = state;
        row.cells[1].textContent = text;
    }

    function finish(download) {
        const converted = rows.filter((row) => row.dataset.state === 'converted').length;
        const files = converted < rows.length ? `${converted} of ${count(rows.length)}` : count(rows.length);
        const missing = rows.length - converted;
        const others = missing > 0 ? ` The table says why ${missing > 1 ? 'the others were' : 'the other was'} not.` : '';
        if (download === null) {
            end(rows.length > 1 ? `None of the ${rows.length} files was converted: the table says why.`
                : `The file was not converted: ${rows[0].cells[1].textContent}`);
        } else if (download.tooMany || download.tooLarge) {
            const limit = download.tooMany ? 'too many for one .zip (65,535 files)' : 'too large for one .zip (4 GB)';
            end(`The outputs of ${files} are ${limit}: choose fewer files at a time.`);
        } else {
            downloadUrl = URL.createObjectURL(download.blob);
            againLink.href = downloadUrl;
            againLink.download = download.name;
            againLink.textContent = `Download ${download.name}`;
            again.hidden = false;
            // A browser may hold back a download that no click started, as
            // Chromium does after the first few, or ask first: the link stays.
            againLink.click();
            end(`Converted ${files}: ${download.name}.${others}`);
        }
    }

    // A conversion has ended: the page takes files again, and counts the
    // conversions that have ended, for whoever waits for one. Exact case
    // may have been ticked or cleared while it ran.
    function end(text) {
        ended = text;
        progress.hidden = true;
        ready(exact.checked !== exactUsed ? `${text} ${chooseAgain()}` : text);
        // Only where the focus is still lost: the user may have moved it.
        if (refocus && document.activeElement === document.body) {
            input.focus();
        }
        document.body.dataset.finished = String(Number(document.body.dataset.finished ?? 0) + 1);
    }

    function ready(text) {
        status.textContent = text;
        input.disabled = false;
        document.body.dataset.state = 'ready';
    }

    function fail(text) {
        status.textContent = text;
        status.classList.add('failure');
        input.disabled = true;
        document.body.dataset.state = 'failed';
    }

    function cannotStart(reason) {
        fail(`The converter could not start (${reason}): load the page again, or open it in another browser.`);
    }

    function chooseAgain() {
        return `Choose the files again to convert them ${exact.checked ? 'with' : 'without'} exact case.`;
    }

    function count(files) {
        return `${files} file${files > 1 ? 's' : ''}`;
    }
})();
