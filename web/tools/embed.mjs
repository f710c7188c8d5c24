// Writes the worklet's script and the chip's wasm, gzipped, as constants for the page's script.
// Usage: node embed.mjs WORKLET.js CHIP.wasm OUT.js
import { readFileSync, writeFileSync } from 'node:fs';
import { packedBase64 } from './packed.mjs';

const [worklet, chip, out] = process.argv.slice(2);
writeFileSync(out,
  'var loaderWorkletSource = ' + JSON.stringify(readFileSync(worklet, 'utf8')) + ';\n' +
  'var loaderChipWasmGzip = ' + JSON.stringify(packedBase64(readFileSync(chip))) + ';\n');
