// The same index.html converts when opened from the disk, as a file: URL
// whose origin is null: no module script, no fetch, a worker from a blob;
// and says so where the browser runs no WebAssembly, or where the page was
// copied without its modules.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import * as browser from './browser.mjs';

test('the page opened from the disk converts', async () => {
    const folder = browser.scratch('inputs');
    const inputs = browser.testInputs(folder).filter((input) => !input.endsWith('real.inc') && !input.endsWith('short.inc'));
    const chromium = await browser.launch();
    try {
        const { page, requests, errors } = await browser.openPage(chromium, browser.fileUrl());
        assert.equal(await page.textContent('#unit'), 'SIMD128');
        const { download } = await browser.choose(page, inputs);
        const entries = browser.unzip(download.bytes);
        for (const input of inputs) {
            assert.ok(entries.get(browser.outputName(input))?.equals(browser.nativeOutput(input, false)),
                `${path.basename(input)} differs from the native output`);
        }
        assert.deepEqual(errors, []);
        assert.deepEqual(browser.requestsElsewhere(requests, browser.fileUrl()), []);
    } finally {
        await chromium.close();
    }
});

test('a browser without WebAssembly is told so', async () => {
    const chromium = await browser.launch();
    try {
        const { page } = await browser.openPage(chromium, browser.fileUrl(), () => delete globalThis.WebAssembly);
        assert.equal(await page.getAttribute('body', 'data-state'), 'failed');
        assert.equal(await page.textContent('#status'), 'This browser runs no WebAssembly, which the page converts with: open the page in one that does, or use the qconv command.');
        assert.ok(await page.isDisabled('#files'));
    } finally {
        await chromium.close();
    }
});

test('a page copied without its modules says so', async () => {
    const copy = browser.scratch('copy');
    for (const name of fs.readdirSync(browser.settings.page).filter((name) => name !== 'modules.js')) {
        fs.copyFileSync(path.join(browser.settings.page, name), path.join(copy, name));
    }
    const chromium = await browser.launch();
    try {
        const { page } = await browser.openPage(chromium, browser.fileUrl(copy));
        assert.equal(await page.getAttribute('body', 'data-state'), 'failed');
        assert.match(await page.textContent('#status'), /^The page is missing modules\.js or worker\.js/);
    } finally {
        await chromium.close();
    }
});
