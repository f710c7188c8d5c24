// Runs the native program headless, for what the page is compared with.
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export const nativeLoader = process.env.LOADER || new URL('../../build/loader', import.meta.url).pathname;

// Runs it with args in a fresh directory; files: the names of the outputs to read back.
export function runNative(args, files = []) {
  const dir = mkdtempSync(join(tmpdir(), 'loader-native-'));
  try {
    const run = spawnSync(nativeLoader, args, { cwd: dir, encoding: 'buffer' });
    const outputs = {};
    for (const name of files) outputs[name] = readFileSync(join(dir, name));
    return { code: run.status, stdout: run.stdout.toString(), stderr: run.stderr.toString(), outputs };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// The largest magnitude of a 16-bit mono WAV's samples from sample `from` on.
export function wavPeak(wav, from = 0) {
  const data = wav.indexOf('data') + 8;
  let peak = 0;
  for (let at = data + from * 2; at + 1 < wav.length; at += 2) peak = Math.max(peak, Math.abs(wav.readInt16LE(at)));
  return peak;
}

// Where each tone of a 16-bit mono WAV starts: the first sample at least 20 from silence after
// 200 or more quiet ones (as tests/support/WavFile.h finds them).
export function toneOnsets(wav) {
  const data = wav.indexOf('data') + 8;
  const onsets = [];
  let quiet = 201;
  for (let at = data, i = 0; at + 1 < wav.length; at += 2, i++) {
    const loud = Math.abs(wav.readInt16LE(at)) >= 20;
    if (loud && quiet > 200) onsets.push(i);
    quiet = loud ? 0 : quiet + 1;
  }
  return onsets;
}

export { execFileSync };
