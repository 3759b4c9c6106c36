// The page's worker: converts the chosen files with the module, off the
// page's thread, and hands back each file's verdict, the progress, and what
// to download. The page starts it from a blob: URL made of this function's
// source, as a page opened from the disk may start no worker from a file:
// it uses nothing from outside its own body.
function qconvWorker() {
    'use strict';

    const readSize = 4 << 20; // bytes read from a file at a time
    const blobSize = 16 << 20; // output held before the browser takes it, which may keep it on disk
    const zipLimit = 2 ** 32; // sizes and offsets of a .zip without its 64-bit extension
    const zipEntries = 0xffff; // the entries of a .zip without its 64-bit extension
    const tooLarge = 'too large for this browser\'s memory; the qconv command converts it';
    const utf8 = new TextEncoder();
    let compiled = null; // the module
    let module = null; // the exports of its instance at work
    let take = null; // what takes the module's output while a file converts

    // The module is compiled once; each message gets an instance of its
    // own, let go at its end, so that nothing of one that failed, nor the
    // memory of a large choice, stays. A module that does not compile is
    // the one failure that lasts.
    self.onmessage = async ({ data }) => {
        try {
            if (data.module) {
                compiled = await WebAssembly.compile(data.module);
                instantiate();
                self.postMessage({ ready: text(module.unit()) });
            } else {
                instantiate();
                await convertFiles(data.files, data.exact);
            }
        } catch (error) {
            self.postMessage({ [data.module ? 'unusable' : 'stopped']: String(error.message ?? error) });
        } finally {
            module = null;
            take = null;
        }
    };

    function instantiate() {
        const page = { output: (at, size) => take(new Uint8Array(module.memory.buffer, at, size)) };
        const instance = new WebAssembly.Instance(compiled, { page });
        instance.exports._initialize();
        module = instance.exports;
    }

    // The NUL-terminated UTF-8 text at `at` in the module's memory.
    function text(at) {
        const bytes = new Uint8Array(module.memory.buffer, at);
        return new TextDecoder().decode(bytes.subarray(0, bytes.indexOf(0)));
    }

    // Each file's verdict by the command line's rules: its output's name,
    // or the command line's message that refuses it.
    function judge(files) {
        const names = files.map((file) => utf8.encode(`${file.name}\0`));
        const size = names.reduce((sum, name) => sum + name.length, 0);
        const room = module.choose(files.length, size);
        if (room !== 0) {
            const memory = new Uint8Array(module.memory.buffer, room, size);
            names.reduce((at, name) => (memory.set(name, at), at + name.length), 0);
        }
        if (room === 0 || !module.judge()) {
            throw new RangeError('too many files at once for this browser\'s memory');
        }
        return files.map((file, which) => {
            if (module.too_long(which)) {
                return { refusal: `File Specification ${file.name} is too long.` };
            }
            const output = text(module.output(which));
            const refused = module.refused(which);
            return refused === 0 ? { output } : { refusal: `${output}: cannot ${text(refused)}.` };
        });
    }

    async function convertFiles(files, exact) {
        const verdicts = judge(files);
        self.postMessage({ verdicts });
        const chosen = files.filter((file, which) => verdicts[which].output !== undefined);
        const progress = { done: 0, total: chosen.reduce((sum, file) => sum + file.size, 0) };
        const zipped = chosen.length > 1; // CRC-32s are summed while the bytes pass
        const entries = [];
        for (const [which, file] of files.entries()) {
            if (verdicts[which].output === undefined) {
                continue;
            }
            const output = new Output(zipped);
            const before = progress.done;
            const failure = await convertFile(file, exact, output, progress);
            progress.done = before + file.size; // also where a 0x1A ended the input early
            if (failure) {
                self.postMessage({ failed: { which, message: failure } });
                continue;
            }
            const blob = new Blob(output.blobs);
            entries.push({ name: verdicts[which].output, blob, crc: output.crc() });
            self.postMessage({ converted: { which, size: blob.size } });
        }
        if (entries.length === 0) {
            self.postMessage({ download: null });
        } else if (entries.length === 1) {
            self.postMessage({ download: { name: entries[0].name, blob: entries[0].blob } });
        } else if (entries.length > zipEntries) {
            self.postMessage({ download: { tooMany: true } });
        } else {
            const zip = makeZip(entries);
            self.postMessage({ download: zip ? { name: 'def-files.zip', blob: zip } : { tooLarge: true } });
        }
    }

    // Converts one file into output; the message about it when it fails.
    async function convertFile(file, exact, output, progress) {
        const chunk = module.chunk_size();
        module.start(exact ? 1 : 0);
        take = (bytes) => output.add(bytes);
        // A slice of an empty file reads nothing: the file itself is read, so
        // that one gone or written since it was chosen is known.
        for (let at = 0; (at < file.size || at === 0) && !module.ended(); ) {
            let piece;
            try {
                const slice = file.size === 0 ? file : file.slice(at, at + readSize);
                piece = new Uint8Array(await slice.arrayBuffer());
            } catch (error) {
                // A file gone or changed since it was chosen, or one the browser may not read.
                return `${file.name}: cannot ${at === 0 ? 'open' : 'read'}.`;
            }
            if (piece.length === 0) {
                break;
            }
            for (let from = 0; from < piece.length && !module.ended(); from += chunk) {
                const part = piece.subarray(from, from + chunk);
                new Uint8Array(module.memory.buffer, module.space(), part.length).set(part);
                module.convert(part.length);
            }
            at += piece.length;
            progress.done += piece.length;
            self.postMessage({ progress });
            if (!(await output.settle())) {
                return `${file.name}: ${tooLarge}.`;
            }
        }
        module.finish();
        return (await output.settle(true)) ? null : `${file.name}: ${tooLarge}.`;
    }

    // The output of one file: copied out of the module as it comes, and
    // handed to the browser in blobs, with its CRC-32 when it goes into a .zip.
    class Output {
        constructor(zipped) {
            this.blobs = [];
            this.parts = [];
            this.held = 0;
            this.failed = false;
            this.sum = zipped ? ~0 : null;
        }

        add(bytes) {
            try {
                this.parts.push(bytes.slice());
            } catch (error) {
                this.failed = true; // the memory for a copy was lacking
                return;
            }
            this.held += bytes.length;
            if (this.sum !== null) {
                this.sum = crc32(this.sum, bytes);
            }
        }

        // Hands what is held to the browser once there is enough of it, or
        // at the end; false when the browser could not keep it. Reading a
        // blob's last byte waits until the browser holds it all.
        async settle(atEnd = false) {
            if (this.failed) {
                return false;
            }
            if (this.held < blobSize && !(atEnd && this.held > 0)) {
                return true;
            }
            const blob = new Blob(this.parts);
            this.parts = [];
            this.held = 0;
            this.blobs.push(blob);
            try {
                await blob.slice(blob.size - 1).arrayBuffer();
                return true;
            } catch (error) {
                return false;
            }
        }

        crc() {
            return ~this.sum >>> 0;
        }
    }

    const crcTable = Uint32Array.from({ length: 256 }, (_, byte) => {
        let c = byte;
        for (let bit = 0; bit < 8; ++bit) {
            c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
        }
        return c;
    });

    function crc32(sum, bytes) {
        for (let i = 0; i < bytes.length; ++i) {
            sum = crcTable[(sum ^ bytes[i]) & 0xff] ^ (sum >>> 8);
        }
        return sum;
    }

    // A .zip of at most zipEntries entries, stored as they are, with UTF-8
    // names and the time of now; null where it would need the 64-bit
    // extension for its size.
    function makeZip(entries) {
        const now = new Date();
        const time = (now.getHours() << 11) | (now.getMinutes() << 5) | (now.getSeconds() >> 1);
        const date = ((now.getFullYear() - 1980) << 9) | ((now.getMonth() + 1) << 5) | now.getDate();
        const parts = [];
        const directory = [];
        let offset = 0;
        for (const entry of entries) {
            const name = utf8.encode(entry.name);
            // What the local header and the directory's entry share, from the
            // version needed on: 2.0, UTF-8 names, stored.
            const common = [[20, 2], [0x0800, 2], [0, 2], [time, 2], [date, 2],
                [entry.crc, 4], [entry.blob.size, 4], [entry.blob.size, 4], [name.length, 2], [0, 2]];
            parts.push(record([[0x04034b50, 4], ...common]), name, entry.blob);
            // Made on Unix, as a plain file readable by all (0644): Info-ZIP's
            // unzip reads the names of a .zip made on MS-DOS as code page
            // 437, whatever its UTF-8 flag says.
            directory.push(record([[0x02014b50, 4], [(3 << 8) | 20, 2], ...common, [0, 2], [0, 2], [0, 2],
                [0o100644 * 2 ** 16, 4], [offset, 4]]), name);
            offset += 30 + name.length + entry.blob.size;
            if (offset >= zipLimit) {
                return null;
            }
        }
        const size = directory.reduce((sum, part) => sum + part.length, 0);
        if (offset + size >= zipLimit) {
            return null;
        }
        const end = record([[0x06054b50, 4], [0, 2], [0, 2], [entries.length, 2], [entries.length, 2],
            [size, 4], [offset, 4], [0, 2]]);
        return new Blob([...parts, ...directory, end], { type: 'application/zip' });
    }

    // Little-endian fields of 2 or 4 bytes.
    function record(fields) {
        const bytes = new Uint8Array(fields.reduce((sum, [, width]) => sum + width, 0));
        const view = new DataView(bytes.buffer);
        fields.reduce((at, [value, width]) => {
            if (width === 2) {
                view.setUint16(at, value, true);
            } else {
                view.setUint32(at, value, true);
            }
            return at + width;
        }, 0);
        return bytes;
    }
}
