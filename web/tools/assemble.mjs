// Puts the page together as one file: the shell, the program's script, and its wasm gzipped
// (the browser inflates it with DecompressionStream), so the page needs no other file.
// Usage: node assemble.mjs SHELL.html PROGRAM.js PROGRAM.wasm OUT.html
import { readFileSync, writeFileSync } from 'node:fs';
import { gzipSync } from 'node:zlib';

const [shell, script, wasm, out] = process.argv.slice(2);
const program = readFileSync(script, 'utf8');
const packed = gzipSync(readFileSync(wasm), { level: 9 }).toString('base64');
const scripts = `<script>var loaderWasmGzip = "${packed}";</script>\n<script>\n${program}\n</script>`;
if (/<\/script/i.test(program)) throw new Error(`${script} holds "</script": it cannot be inlined`);
const html = readFileSync(shell, 'utf8');
if (!html.includes('{{{ SCRIPT }}}')) throw new Error(`${shell} has no {{{ SCRIPT }}}`);
writeFileSync(out, html.replace('{{{ SCRIPT }}}', () => scripts));
