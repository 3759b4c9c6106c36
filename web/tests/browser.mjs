// What the page's tests and its benchmark share: the page served on the
// loopback or opened from the disk in Debian's Chromium, headless, files
// chosen through the page's input, what it downloads, every request it
// makes, and the native qconv's bytes to hold them to. The build tells
// where everything is, in the environment.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

function setting(name) {
    const value = process.env[name];
    if (!value) {
        throw new Error(`${name} is not set: run the page's tests with ctest --preset web`);
    }
    return value;
}

export const settings = {
    page: setting('QCONV_PAGE'), // the built page's folder
    native: setting('QCONV_NATIVE'), // the native qconv
    generate: setting('QCONV_GENERATE'), // bench/generate.cpp, built natively
    source: setting('QCONV_SOURCE'), // the source tree, for its inputs
    artefacts: setting('QCONV_ARTEFACTS'), // screenshots
    unzip: setting('QCONV_UNZIP'), // Info-ZIP's unzip
};
const { chromium } = createRequire(path.join(setting('QCONV_WEB_TOOLS'), 'package.json'))('playwright-core');

// A folder of its own for a test, removed when the process ends.
const scratchFolders = [];
process.on('exit', () => scratchFolders.forEach((folder) => fs.rmSync(folder, { recursive: true, force: true })));
export function scratch(name) {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), `qconv-web-${name}-`));
    scratchFolders.push(folder);
    return folder;
}

// Debian's Chromium without a network of its own: no first-run or
// background requests, no QUIC, no updates, no sync, no GPU. Playwright
// gives it a fresh profile. Its sandbox needs a user other than root.
export async function launch() {
    return chromium.launch({
        executablePath: setting('QCONV_CHROMIUM'),
        chromiumSandbox: process.getuid() !== 0,
        args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
            '--disable-component-update', '--disable-sync'],
    });
}

const contentTypes = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css' };

// Serves the page's folder on the loopback, on a port of its own.
export async function serve() {
    const server = http.createServer((request, response) => {
        const name = path.basename(new URL(request.url, 'http://localhost').pathname) || 'index.html';
        const file = path.join(settings.page, name);
        if (!fs.existsSync(file)) {
            response.writeHead(404).end();
            return;
        }
        response.writeHead(200, { 'Content-Type': contentTypes[path.extname(name)] ?? 'application/octet-stream' });
        response.end(fs.readFileSync(file));
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    return { url: `http://127.0.0.1:${server.address().port}/`, close: () => server.close() };
}

// The page opened at url (served, or a file: URL), with every request it
// and its worker make recorded; before runs in it first.
export async function openPage(browser, url, before = null) {
    const context = await browser.newContext({ acceptDownloads: true });
    if (before !== null) {
        await context.addInitScript(before);
    }
    const requests = [];
    context.on('request', (request) => requests.push(request.url()));
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (error) => errors.push(String(error)));
    page.on('console', (message) => {
        if (message.type() === 'error') {
            errors.push(message.text());
        }
    });
    await page.goto(url);
    await page.waitForSelector('body[data-state="ready"], body[data-state="failed"]');
    return { page, context, requests, errors };
}

// The page opened from the disk, from its folder or from another; also
// where the requests it makes may go.
export function fileUrl(folder = settings.page) {
    return pathToFileURL(path.join(folder, 'index.html')).href;
}

// The requests that went elsewhere than under base: the page's own
// folder, or blobs and data that the page made itself.
export function requestsElsewhere(requests, base) {
    const home = new URL('.', base).href;
    return requests.filter((url) => !url.startsWith(home) && !url.startsWith('blob:') && !url.startsWith('data:'));
}

// Chooses files in the page, with -z ticked or not; returns what the page
// downloads (its name and bytes), or null when it downloads nothing, and
// each file's verdict as the page lists it. changing runs once they are
// chosen, while the page converts.
export async function choose(page, files, { exact = false, changing = () => {} } = {}) {
    await page.setChecked('#exact', exact);
    return conversion(page, async () => {
        await page.setInputFiles('#files', files);
        await changing();
    });
}

// The same for files and folders dropped on the page from the disk, as
// the browser gets them from the desktop.
export async function drop(page, paths, { changing = () => {} } = {}) {
    const session = await page.context().newCDPSession(page);
    const data = { items: [], files: paths, dragOperationsMask: 1 };
    const given = await conversion(page, async () => {
        for (const type of ['dragEnter', 'dragOver', 'drop']) {
            await session.send('Input.dispatchDragEvent', { type, x: 10, y: 10, data });
        }
        await changing();
    });
    await session.detach();
    return given;
}

// What the page gives for what act hands it, once it has finished with it.
async function conversion(page, act) {
    const finished = Number((await page.getAttribute('body', 'data-finished')) ?? 0);
    const download = page.waitForEvent('download', { timeout: 0 }).catch(() => null);
    await act();
    await page.waitForFunction((before) => Number(document.body.dataset.finished ?? 0) > before, finished,
        { timeout: 0, polling: 50 });
    const verdicts = await page.$$eval('#verdicts tbody tr', (rows) =>
        rows.map((row) => ({ state: row.dataset.state, text: row.cells[1].textContent })));
    const status = await page.textContent('#status');
    if (!verdicts.some((verdict) => verdict.state === 'converted')) {
        return { download: null, verdicts, status };
    }
    // Chromium holds back the downloads that no click started after the
    // first ten of a page: a test that wants more fails here, not waiting.
    const done = await Promise.race([download, new Promise((resolve) => setTimeout(resolve, 10000, null).unref())]);
    assert.ok(done !== null, `the page downloaded nothing: ${status}`);
    return { download: { name: done.suggestedFilename(), bytes: fs.readFileSync(await done.path()) }, verdicts, status };
}

// The entries of a .zip, by name, as two readers find them, which must
// agree: Info-ZIP's unzip, which most Linux desktops have, and libarchive
// (through cmake). Each checks each entry's CRC.
export function unzip(bytes) {
    const folder = scratch('zip');
    fs.writeFileSync(path.join(folder, 'download.zip'), bytes);
    const extract = (reader, command, args) => {
        const entries = path.join(folder, reader);
        fs.mkdirSync(entries);
        execFileSync(command, args, { cwd: entries, stdio: ['ignore', 'ignore', 'inherit'] });
        // A name that is not UTF-8 is read back by its bytes, and shows as such.
        return new Map(fs.readdirSync(entries, { encoding: 'buffer' }).map((name) =>
            [name.toString(), fs.readFileSync(Buffer.concat([Buffer.from(`${entries}/`), name]))]));
    };
    const unzipped = extract('unzip', settings.unzip, ['-q', '../download.zip']);
    assert.deepEqual(extract('libarchive', 'cmake', ['-E', 'tar', 'xf', '../download.zip']), unzipped,
        'unzip and libarchive read the .zip apart');
    return unzipped;
}

// What the native qconv writes for input, with -z or without.
export function nativeOutput(input, exact) {
    const folder = scratch('native');
    fs.copyFileSync(input, path.join(folder, 'input.inc'));
    execFileSync(settings.native, exact ? ['-z', 'input'] : ['input'], { cwd: folder, stdio: 'ignore' });
    return fs.readFileSync(path.join(folder, 'input.def'));
}

// A generated input of the profile and size in MB, named profile.inc.
export function generated(folder, profile, megabytes) {
    const file = path.join(folder, `${profile}.inc`);
    fs.writeFileSync(file, execFileSync(settings.generate, [profile, String(megabytes)], { maxBuffer: 2 ** 31 }));
    return file;
}

// The project's test inputs, copied into folder under names that no two
// outputs share: the fixtures, the sample, the fuzzer's seeds (without an
// extension, as they are) and a few MB of each generated profile.
export function testInputs(folder) {
    const copied = [];
    const copy = (from, name) => {
        const to = path.join(folder, name);
        fs.copyFileSync(from, to);
        copied.push(to);
    };
    const fixtures = path.join(settings.source, 'tests', 'fixtures');
    for (const name of fs.readdirSync(fixtures).filter((name) => name.endsWith('.inc'))) {
        copy(path.join(fixtures, name), name);
    }
    copy(path.join(settings.source, 'examples', 'qx18.inc'), 'qx18.inc');
    const corpus = path.join(settings.source, 'fuzz', 'corpus');
    for (const name of fs.readdirSync(corpus).filter((name) => !name.startsWith('.'))) {
        copy(path.join(corpus, name), `seed-${name}`);
    }
    for (const profile of ['real', 'short', 'mixed']) {
        copied.push(generated(folder, profile, 3));
    }
    return copied;
}

// The output's name that the command line gives an input's name.
export function outputName(file) {
    const name = path.basename(file);
    const dot = name.lastIndexOf('.');
    return `${dot >= 0 ? name.slice(0, dot) : name}.def`;
}
