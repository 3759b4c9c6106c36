// A large file converts in the worker, in many reads, to the native bytes,
// and downloads alone as its .def.
import assert from 'node:assert/strict';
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
        assert.deepEqual(errors, []);
        assert.deepEqual(browser.requestsElsewhere(requests, server.url), []);
    } finally {
        await chromium.close();
        server.close();
    }
});
