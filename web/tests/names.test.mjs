// The page names outputs and refuses names as the command line does for the
// same names given together, with its messages, and converts the rest; the
// command line, given them all, fails with one of those messages or, where
// the page refuses none, writes the bytes the page downloads.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import * as browser from './browser.mjs';

const longest = `${'n'.repeat(71)}.inc`; // 75 characters, the most a name may have
const tooLong = `${'n'.repeat(72)}.inc`;

// The names chosen together, and what the page says of each: the output's
// name where it converts the file, the command line's message where not.
const cases = [
    { names: ['a.inc', 'b.asm', 'c.'], verdicts: ['a.def', 'b.def', 'c.def'] },
    { names: ['a.inc', 'A.INC'], verdicts: ['a.def', 'A.def: cannot write twice.'] },
    { names: ['p.inc', 'p.asm', 'q.inc'], verdicts: ['p.def', 'p.def: cannot write twice.', 'q.def'] },
    { names: ['x.def'], verdicts: ['x.def: cannot overwrite input.'] },
    { names: ['y.inc', 'Y.DEF', 'z.inc'],
        verdicts: ['y.def: cannot overwrite input.', 'Y.def: cannot overwrite input.', 'z.def'] },
    { names: [tooLong, longest, 'k.inc'],
        verdicts: [`File Specification ${tooLong} is too long.`, `${longest.slice(0, -3)}def`, 'k.def'] },
    { names: ['one.inc'], verdicts: ['one.def'] },
    // Names as a desktop has them, which each reader of the .zip must give back.
    { names: ['with space.inc', 'ünïcödé.inc', '😀 <b>&amp; "q\'.inc'],
        verdicts: ['with space.def', 'ünïcödé.def', '😀 <b>&amp; "q\'.def'] },
    // The command line counts a name's bytes in UTF-8, not its letters.
    { names: [`${'é'.repeat(35)}nn.inc`, `${'é'.repeat(35)}n.inc`],
        verdicts: [`File Specification ${'é'.repeat(35)}nn.inc is too long.`, `${'é'.repeat(35)}n.def`] },
];

test('names follow the command line', async () => {
    const server = await browser.serve();
    const chromium = await browser.launch();
    try {
        const { page, requests, errors } = await browser.openPage(chromium, server.url);
        // The input, which is disabled while the page converts, has the focus again after.
        await page.focus('#files');
        for (const [number, { names, verdicts }] of cases.entries()) {
            const folder = browser.scratch(`names-${number}`);
            const files = names.map((name, which) => {
                fs.writeFileSync(path.join(folder, name), `${name} equ H'${which}'\nif X\n`);
                return path.join(folder, name);
            });
            const { download, verdicts: shown } = await browser.choose(page, files);
            assert.equal(await page.evaluate(() => document.activeElement.id), 'files');
            const refusals = verdicts.filter((verdict) => !verdict.endsWith('.def'));
            assert.deepEqual(shown.map(({ state, text }) => (state === 'converted' ? text.replace(/ \(.*/, '') : text)),
                verdicts, names.join(' '));
            assert.deepEqual(shown.map(({ state }) => state),
                verdicts.map((verdict) => (refusals.includes(verdict) ? 'refused' : 'converted')));
            if (refusals.length > 0 && number === 4) {
                await page.screenshot({ path: path.join(browser.settings.artefacts, 'refusal.png'), fullPage: true });
            }

            const native = spawnSync(browser.settings.native, names, { cwd: folder, encoding: 'utf8' });
            if (refusals.length > 0) {
                assert.equal(native.status, 3, names.join(' '));
                assert.ok(refusals.includes(native.stderr.replace(/\r\n$/, '')), `${native.stderr} is not the page's`);
                continue;
            }
            assert.equal(native.status, 0, native.stderr);
            const outputs = names.length > 1 ? browser.unzip(download.bytes) : new Map([[download.name, download.bytes]]);
            assert.deepEqual([...outputs.keys()], verdicts);
            for (const name of verdicts) {
                assert.ok(outputs.get(name).equals(fs.readFileSync(path.join(folder, name))), name);
            }
        }
        // Exact case ticked after a conversion asks for the files again;
        // cleared again, the status says what it said.
        const ended = await page.textContent('#status');
        await page.check('#exact');
        assert.equal(await page.textContent('#status'), 'Choose the files again to convert them with exact case.');
        await page.uncheck('#exact');
        assert.equal(await page.textContent('#status'), ended);
        // Files and a folder dropped from the disk: the files are judged and
        // converted as chosen ones are, an empty one too; the folder is
        // refused, and the status says what came of them.
        const folder = browser.scratch('dropped');
        fs.writeFileSync(path.join(folder, 'd.inc'), 'if X\n');
        fs.writeFileSync(path.join(folder, 'D.INC'), 'if Y\n');
        fs.writeFileSync(path.join(folder, 'empty.inc'), '');
        fs.mkdirSync(path.join(folder, 'sub.inc'));
        const { download, verdicts, status } = await browser.drop(page,
            ['d.inc', 'D.INC', 'sub.inc', 'empty.inc'].map((name) => path.join(folder, name)));
        assert.deepEqual(verdicts, [{ state: 'converted', text: 'd.def (7 bytes)' },
            { state: 'refused', text: 'D.def: cannot write twice.' },
            { state: 'refused', text: 'sub.inc: a folder; choose or drop the files in it.' },
            { state: 'converted', text: 'empty.def (0 bytes)' }]);
        assert.equal(status, 'Converted 2 of 4 files: def-files.zip. The table says why the others were not.');
        assert.deepEqual([...browser.unzip(download.bytes)], [['d.def', Buffer.from('.if X\r\n')], ['empty.def', Buffer.alloc(0)]]);
        assert.deepEqual(errors, []);
        assert.deepEqual(browser.requestsElsewhere(requests, server.url), []);
    } finally {
        await chromium.close();
        server.close();
    }
});
