// The page gives the native qconv's bytes on every test input, in both case
// modes, with the SIMD128 module and with the plain one, served over HTTP;
// several outputs come as one .zip, and no request leaves the page's origin.
import assert from 'node:assert/strict';
import path from 'node:path';
import test from 'node:test';

import * as browser from './browser.mjs';

test('the page converts as the command line does', async () => {
    const inputs = browser.testInputs(browser.scratch('inputs'));
    const server = await browser.serve();
    const chromium = await browser.launch();
    try {
        for (const module of ['simd', 'plain']) {
            const url = module === 'plain' ? `${server.url}?module=plain` : server.url;
            const { page, requests, errors } = await browser.openPage(chromium, url);
            assert.equal(await page.textContent('#unit'), module === 'simd' ? 'SIMD128' : 'plain loops');
            for (const exact of [false, true]) {
                const { download, verdicts } = await browser.choose(page, inputs, { exact });
                assert.deepEqual(verdicts.filter((verdict) => verdict.state !== 'converted'), []);
                assert.equal(download.name, 'def-files.zip');
                const entries = browser.unzip(download.bytes);
                assert.deepEqual([...entries.keys()].sort(), inputs.map(browser.outputName).sort());
                for (const input of inputs) {
                    const name = browser.outputName(input);
                    assert.ok(entries.get(name).equals(browser.nativeOutput(input, exact)),
                        `${module}, ${exact ? '-z' : 'folded'}: ${path.basename(input)} differs from the native output`);
                }
            }
            if (module === 'simd') {
                await page.screenshot({ path: path.join(browser.settings.artefacts, 'conversion.png'), fullPage: true });
            }
            assert.deepEqual(errors, []);
            // The page's policy refuses any connection, to its own origin too.
            assert.equal(await page.evaluate(() => fetch(location.href).then(() => 'sent', () => 'refused')), 'refused');
            assert.deepEqual(browser.requestsElsewhere(requests, server.url), []);
        }
    } finally {
        await chromium.close();
        server.close();
    }
});
