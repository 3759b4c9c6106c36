// Prints the time from choosing a file of 100 MB shaped like real include
// files to its download, in headless Chromium, with the SIMD128 module and
// with the plain one, beside the native qconv's time on the same file; and
// the page's size and the time it takes to be ready for files once opened.
// Run by `cmake --build --preset web --target page_benchmark`.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { performance } from 'node:perf_hooks';
import zlib from 'node:zlib';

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

    const files = fs.readdirSync(browser.settings.page).map((name) => fs.readFileSync(path.join(browser.settings.page, name)));
    const kilobytes = (sizes) => `${(sizes.reduce((sum, size) => sum + size, 0) / 1000).toFixed(1)} kB`;
    console.log(`the page: ${kilobytes(files.map((file) => file.length))}, ` +
        `${kilobytes(files.map((file) => zlib.gzipSync(file, { level: 9 }).length))} gzipped`);
    // The page's own clock, from its navigation to its first "ready".
    const loads = 21;
    const context = await chromium.newContext();
    await context.addInitScript(() => new MutationObserver(() => {
        if (document.body?.dataset.state === 'ready') {
            globalThis.readyAt ??= performance.now();
        }
    }).observe(document, { subtree: true, childList: true, attributes: true }));
    for (const [where, url] of [['served', server.url], ['from the disk', browser.fileUrl()]]) {
        for (const module of ['simd', 'plain']) {
            const times = [];
            for (let load = 0; load < loads; ++load) {
                const page = await context.newPage();
                await page.goto(module === 'plain' ? `${url}?module=plain` : url);
                times.push(await page.waitForFunction(() => globalThis.readyAt).then((ready) => ready.jsonValue()));
                await page.close();
            }
            times.sort((a, b) => a - b);
            console.log(`page ${where}, ${module === 'simd' ? 'SIMD128' : 'plain loops'}: ready ` +
                `${times[loads >> 1].toFixed(0)} ms after opening (median of ${loads})`);
        }
    }
} finally {
    await chromium.close();
    server.close();
}
