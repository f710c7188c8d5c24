// Puts the page together as one file: the shell with its icon and version, the page's own
// scripts, the program's script, and its wasm gzipped (the browser inflates it with
// DecompressionStream), so the page needs no other file. The program's script is kept as text
// that the page's start script runs once the browser has what the program needs.
// Usage: node assemble.mjs SHELL.html PROGRAM.js PROGRAM.wasm ICON.png VERSION OUT.html PAGE_SCRIPT...
import { readFileSync, writeFileSync } from 'node:fs';
import { packedBase64 } from './packed.mjs';

const [shell, script, wasm, icon, version, out, ...pageScripts] = process.argv.slice(2);
function inlined(path) {
  const text = readFileSync(path, 'utf8');
  if (/<\/script|<!--/i.test(text)) throw new Error(`${path} holds "</script" or "<!--": it cannot be inlined`);
  return text;
}
const program = inlined(script);
const packed = packedBase64(readFileSync(wasm));
const scripts = [
  `<script>var loaderWasmGzip = "${packed}";\nvar loaderVersion = ${JSON.stringify(version)};</script>`,
  `<script type="text/plain" id="program">\n${program}\n</script>`,
  `<script>\n${pageScripts.map(inlined).join('\n')}\n</script>`,
].join('\n');
const html = readFileSync(shell, 'utf8');
for (const mark of ['{{{ SCRIPT }}}', '{{{ ICON }}}']) {
  if (!html.includes(mark)) throw new Error(`${shell} has no ${mark}`);
}
const iconUrl = 'data:image/png;base64,' + readFileSync(icon).toString('base64');
writeFileSync(out, html.replace('{{{ ICON }}}', () => iconUrl).replace('{{{ SCRIPT }}}', () => scripts));
