// Writes the worklet's script and the chip's wasm as constants for the page's script.
// Usage: node embed.mjs WORKLET.js CHIP.wasm OUT.js
import { readFileSync, writeFileSync } from 'node:fs';

const [worklet, chip, out] = process.argv.slice(2);
writeFileSync(out,
  'var loaderWorkletSource = ' + JSON.stringify(readFileSync(worklet, 'utf8')) + ';\n' +
  'var loaderChipWasm = ' + JSON.stringify(readFileSync(chip).toString('base64')) + ';\n');
