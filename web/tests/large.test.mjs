// A large file converts in the worker, in many reads, to the native bytes,
// and downloads alone as its .def; exact case changed while it converts is
// for the next choice, the focus moved then stays, and files chosen then
// are not taken; files chosen with it that are gone or changed by the time
// the worker reads them fail, an empty one too.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import * as browser from './browser.mjs';

test('a large file converts', async () => {
    const input = browser.generated(browser.scratch('large'), 'mixed', 40);
    const server = await browser.serve();
    const chromium = await browser.launch();
    try {
        const { page, requests, errors } = await browser.openPage(chromium, server.url);
        for (const exact of [false, true]) {
            const { download } = await browser.choose(page, [input], { exact });
            assert.equal(download.name, 'mixed.def');
            assert.ok(download.bytes.equals(browser.nativeOutput(input, exact)), 'the output differs from the native one');
        }
        // Exact case ticked while the file converts applies to the next
        // choice, and the status says so; the focus, moved to the box from
        // the input, stays there.
        await page.setChecked('#exact', false);
        await page.focus('#files');
        const { download, status } = await browser.choose(page, [input], { changing: () => page.setChecked('#exact', true) });
        assert.ok(download.bytes.equals(browser.nativeOutput(input, false)), 'the output differs from the native one');
        assert.equal(status, 'Converted 1 file: mixed.def. Choose the files again to convert them with exact case.');
        assert.equal(await page.evaluate(() => document.activeElement.id), 'exact');
        // Files chosen in a dialog opened before a drop started a conversion
        // wait for none: the page takes no files until it has ended.
        await page.setChecked('#exact', false);
        const dialog = page.waitForEvent('filechooser');
        await page.click('#files');
        const chooser = await dialog;
        const late = path.join(browser.scratch('late'), 'late.inc');
        fs.writeFileSync(late, 'if X\n');
        const dropped = await browser.drop(page, [input], { changing: () => chooser.setFiles([late]) });
        assert.equal(dropped.status, 'Converted 1 file: mixed.def.');
        assert.ok(dropped.download.bytes.equals(browser.nativeOutput(input, false)), 'the output differs from the native one');

        // While the large file converts, each of these is removed or
        // rewritten: the browser then refuses to read it.
        const folder = browser.scratch('changed');
        const changes = [
            { name: 'gone.inc', before: 'if X\n', after: null },
            { name: 'gone-empty.inc', before: '', after: null },
            { name: 'grown-empty.inc', before: '', after: 'if X\n' },
        ];
        const files = changes.map(({ name, before }) => {
            fs.writeFileSync(path.join(folder, name), before);
            return path.join(folder, name);
        });
        const change = () => changes.forEach(({ after }, which) =>
            (after === null ? fs.rmSync(files[which]) : fs.writeFileSync(files[which], after)));
        const { verdicts } = await browser.choose(page, [input, ...files], { changing: change });
        const size = browser.nativeOutput(input, false).length.toLocaleString('en');
        assert.deepEqual(verdicts, [{ state: 'converted', text: `mixed.def (${size} bytes)` },
            ...changes.map(({ name }) => ({ state: 'failed', text: `${name}: cannot open.` }))]);
        assert.deepEqual(errors, []);
        assert.deepEqual(browser.requestsElsewhere(requests, server.url), []);
    } finally {
        await chromium.close();
        server.close();
    }
});
