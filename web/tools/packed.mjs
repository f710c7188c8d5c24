// The page's wasm modules travel gzipped in base64. libdeflate's strongest level packs them
// 4 % smaller than zlib's -9, and the browser's DecompressionStream reads its gzip the same.
import { execFileSync } from 'node:child_process';

export function packedBase64(bytes) {
  let gzipped;
  try {
    gzipped = execFileSync('libdeflate-gzip', ['-12', '-c'], { input: bytes, maxBuffer: 64 << 20 });
  } catch (error) {
    throw new Error('libdeflate-gzip -12 failed (Debian\'s package libdeflate-tools has it): ' + error.message);
  }
  return gzipped.toString('base64');
}
