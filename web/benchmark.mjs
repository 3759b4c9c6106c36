// Prints the time from choosing a file of 100 MB shaped like real include
// files to its download, in headless Chromium, with the SIMD128 module and
// with the plain one, beside the native qconv's time on the same file.
// Run by `cmake --build --preset web --target page_benchmark`.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { performance } from 'node:perf_hooks';

import * as browser from './tests/browser.mjs';

const megabytes = Number(process.argv[2] ?? 100);
const runs = 3;
const folder = browser.scratch('benchmark');
const input = browser.generated(folder, 'real', megabytes);
const size = fs.statSync(input).size;
const figure = (ms) => `${(ms / 1000).toFixed(2)} s`;
console.log(`${(size / 1e6).toFixed(1)} MB of the real profile, best of ${runs} runs`);

let native = Infinity;
for (let run = 0; run < runs; ++run) {
    const start = performance.now();
    execFileSync(browser.settings.native, ['real'], { cwd: folder, stdio: 'ignore' });
    native = Math.min(native, performance.now() - start);
}
console.log(`native qconv: ${figure(native)}`);

const server = await browser.serve();
const chromium = await browser.launch();
try {
    for (const module of ['simd', 'plain']) {
        const { page } = await browser.openPage(chromium, module === 'plain' ? `${server.url}?module=plain` : server.url);
        let started = Infinity;
        let saved = Infinity;
        for (let run = 0; run < runs; ++run) {
            const download = page.waitForEvent('download', { timeout: 0 });
            const start = performance.now();
            await page.setInputFiles('#files', [input]);
            const done = await download;
            started = Math.min(started, performance.now() - start);
            const file = await done.path();
            saved = Math.min(saved, performance.now() - start);
            if (fs.statSync(file).size !== fs.statSync(path.join(folder, 'real.def')).size) {
                throw new Error(`the ${module} page's download differs from the native output in size`);
            }
            await page.waitForSelector('body[data-state="ready"]');
            await done.delete();
        }
        console.log(`page, ${module === 'simd' ? 'SIMD128' : 'plain loops'}: ${figure(started)} from choosing the file to` +
            ` its download's start, ${figure(saved)} to the download saved`);
        await page.context().close();
    }
} finally {
    await chromium.close();
    server.close();
}
