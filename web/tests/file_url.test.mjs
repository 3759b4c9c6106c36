// The same index.html converts when opened from the disk, as a file: URL
// whose origin is null: no module script, no fetch, a worker from a blob.
import assert from 'node:assert/strict';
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
