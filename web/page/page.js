// The page: hands the chosen or dropped files to the worker, shows each
// file's verdict and the progress, and downloads what comes back.
'use strict';

(() => {
    const element = (id) => document.getElementById(id);
    const input = element('files');
    const exact = element('exact');
    const status = element('status');
    const progress = element('progress');
    const verdicts = element('verdicts');
    const again = element('download');
    const againLink = element('download-link');
    let items = []; // the list's entry for each file chosen
    let downloadUrl = null;

    // Some locked-down browsers turn WebAssembly off.
    if (typeof WebAssembly !== 'object') {
        fail('This browser runs no WebAssembly, which the page converts with.');
        return;
    }
    // The module with SIMD128 where the browser has it, else the one with
    // plain loops; ?module=plain asks for the plain one (browsers that run
    // the tests all have SIMD128).
    const simd = fromHex(qconvModules.simd);
    const plain = fromHex(qconvModules.plain);
    const forcePlain = new URLSearchParams(location.search).get('module') === 'plain';
    const module = !forcePlain && WebAssembly.validate(simd) ? simd : plain;
    let worker;
    try {
        worker = new Worker(URL.createObjectURL(new Blob([`(${qconvWorker})();`], { type: 'text/javascript' })));
    } catch (error) {
        fail(`The converter could not start: ${error.message}`);
        return;
    }
    worker.postMessage({ module }, [module.buffer]);
    worker.onerror = (event) => fail(`The converter could not start: ${event.message}`);
    worker.onmessage = (event) => {
        const message = event.data;
        if (message.ready) {
            element('unit').textContent = message.ready === 'simd128' ? 'SIMD128' : 'plain loops';
            ready('Choose the files to convert.');
        } else if (message.broken && message.lasting) {
            fail(`The converter failed: ${message.broken}. Load the page again.`);
        } else if (message.broken) {
            progress.hidden = true;
            ready(`The conversion stopped: ${message.broken}.`);
            finished();
        } else if (message.verdicts) {
            show(message.verdicts);
        } else if (message.progress) {
            const { done, total } = message.progress;
            progress.value = total > 0 ? done / total : 1;
            status.textContent = `Converting… ${Math.floor(progress.value * 100)} %`;
        } else if (message.converted) {
            const { which, size } = message.converted;
            settle(which, 'converted', `${items[which].dataset.output} (${size.toLocaleString('en')} bytes)`);
        } else if (message.failed) {
            settle(message.failed.which, 'failed', message.failed.message);
        } else if ('download' in message) {
            finish(message.download);
        }
    };

    input.addEventListener('change', () => {
        convert(input.files);
        input.value = ''; // so that the same files may be chosen again
    });
    document.addEventListener('dragover', (event) => {
        event.preventDefault();
        event.dataTransfer.dropEffect = input.disabled ? 'none' : 'copy';
    });
    document.addEventListener('drop', (event) => {
        event.preventDefault();
        if (!input.disabled) {
            convert(event.dataTransfer.files);
        }
    });

    function convert(fileList) {
        const files = Array.from(fileList);
        if (files.length === 0) {
            return;
        }
        input.disabled = true;
        document.body.dataset.state = 'converting';
        again.hidden = true;
        progress.hidden = false;
        progress.value = 0;
        status.textContent = 'Converting…';
        items = files.map((file) => {
            const item = document.createElement('li');
            item.append(Object.assign(document.createElement('span'), { className: 'name', textContent: file.name }),
                Object.assign(document.createElement('span'), { className: 'verdict' }));
            return item;
        });
        verdicts.replaceChildren(...items);
        worker.postMessage({ files, exact: exact.checked });
    }

    function show(judged) {
        judged.forEach((verdict, which) => {
            if (verdict.output !== undefined) {
                items[which].dataset.output = verdict.output;
                settle(which, 'converting', verdict.output);
            } else {
                settle(which, 'refused', verdict.message);
            }
        });
    }

    function settle(which, state, text) {
        items[which].dataset.state = state;
        items[which].querySelector('.verdict').textContent = text;
    }

    function finish(download) {
        progress.hidden = true;
        const converted = items.filter((item) => item.dataset.state === 'converted').length;
        const files = `${converted < items.length ? `${converted} of ` : ''}${items.length} file${items.length > 1 ? 's' : ''}`;
        if (download === null) {
            ready(items.length > 1 ? `None of the ${items.length} files was converted.` : 'The file was not converted.');
        } else if (download.tooLarge) {
            ready(`The outputs of ${files} are too large for one .zip (4 GB): choose fewer files at a time.`);
        } else {
            if (downloadUrl !== null) {
                URL.revokeObjectURL(downloadUrl);
            }
            downloadUrl = URL.createObjectURL(download.blob);
            againLink.href = downloadUrl;
            againLink.download = download.name;
            againLink.textContent = `Download ${download.name}`;
            again.hidden = false;
            againLink.click();
            ready(`Converted ${files}: ${download.name}.`);
        }
        finished();
    }

    // Counts the conversions that have ended, for whoever waits for one.
    function finished() {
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

    function fromHex(hex) {
        const bytes = new Uint8Array(hex.length / 2);
        for (let i = 0; i < bytes.length; ++i) {
            bytes[i] = parseInt(hex.slice(2 * i, 2 * i + 2), 16);
        }
        return bytes;
    }
})();
