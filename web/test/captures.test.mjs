// The window's captures in the page, as downloads: Ctrl+F5 the picture, Ctrl+F6 the sound,
// Ctrl+F7 a video.
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { decodePngs, launch, openPage } from './browser.mjs';
import { runNative, toneOnsets } from './native.mjs';

const pagePath = process.env.LOADER_PAGE || new URL('../../build-web/loader.html', import.meta.url).pathname;

let browser;
let closeBrowser;
let downloads;
before(async () => {
  ({ browser, close: closeBrowser } = await launch({ width: 720, height: 540 }));
  downloads = mkdtempSync(join(tmpdir(), 'loader-downloads-'));
});
after(async () => {
  if (closeBrowser) await closeBrowser();
  rmSync(downloads, { recursive: true, force: true });
});

async function openDownloading(query, folder) {
  const { page, errors } = await openPage(browser, pagePath, query, async (p) => {
    const session = await p.createCDPSession();
    await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: folder });
  });
  return { page, errors };
}

async function downloaded(folder, names, timeoutMs = 20000) {
  const start = Date.now();
  while (!names.every((name) => existsSync(join(folder, name)))) {
    if (Date.now() - start > timeoutMs) throw new Error(`downloads: ${readdirSync(folder).join(', ') || 'none'}, not ${names.join(', ')}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  return names.map((name) => readFileSync(join(folder, name)));
}

async function chord(page, keys) {
  for (const key of keys) await page.keyboard.down(key);
  for (const key of [...keys].reverse()) await page.keyboard.up(key);
}

test('Ctrl+F5 downloads the picture at 4:3 and the raw one, which is the native picture at the warning', async () => {
  const folder = mkdtempSync(join(downloads, 'picture-'));
  // The cursor blinks: the native pictures of both of its phases.
  const on = runNative(['--headless', '--keys', '1000:esc', '--snap', '999:w.png'], ['w.png']);
  const off = runNative(['--headless', '--keys', '1100:esc', '--snap', '1099:w.png'], ['w.png']);
  const { page, errors } = await openDownloading('', folder);
  await page.waitForFunction(() => Module.loaderPage.presents > 0);
  await chord(page, ['Control', 'F5']);
  const [scaled, raw] = await downloaded(folder, ['image0000.png', 'image0000-raw.png']);
  const [picture, rawPicture, nativeOn, nativeOff] =
    await decodePngs(page, [scaled, raw, on.outputs['w.png'], off.outputs['w.png']]);
  const exitCode = await page.evaluate(() => Module.loaderPage.exitCode);
  await page.close();
  assert.deepEqual([picture.width, picture.height], [960, 720]);
  assert.deepEqual([rawPicture.width, rawPicture.height], [720, 400]);
  assert.ok(rawPicture.data.equals(nativeOn.data) || rawPicture.data.equals(nativeOff.data),
            'the raw picture is the native one of a phase of the cursor');
  assert.equal(exitCode, null, 'the capture is no key for the show');
  assert.deepEqual(errors, []);
});

test('Ctrl+F7 starts and stops a WebM video that Chromium plays', async () => {
  const folder = mkdtempSync(join(downloads, 'video-'));
  const { page, errors } = await openDownloading('keys=0:enter', folder);
  await page.waitForFunction(() => Module.loaderPage.presents > 0);
  await chord(page, ['Control', 'F7']);
  await page.waitForFunction(() => /\[REC\]/.test(document.title), { timeout: 10000 });
  await new Promise((resolve) => setTimeout(resolve, 2000));
  await chord(page, ['Control', 'F7']);
  const [video] = await downloaded(folder, ['video0000.webm']);
  const played = await page.evaluate(async (base64) => {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const element = document.createElement('video');
    element.muted = true;
    element.src = URL.createObjectURL(new Blob([bytes], { type: 'video/webm' }));
    await element.play();
    await new Promise((resolve) => element.requestVideoFrameCallback(resolve));
    const canvas = new OffscreenCanvas(element.videoWidth, element.videoHeight);
    const context = canvas.getContext('2d');
    context.drawImage(element, 0, 0);
    const data = context.getImageData(0, 0, canvas.width, canvas.height).data;
    let lit = 0;
    for (let i = 0; i < data.length; i += 4) if (data[i] + data[i + 1] + data[i + 2] > 96) lit++;
    return { width: element.videoWidth, height: element.videoHeight, lit, title: document.title };
  }, video.toString('base64'));
  await page.close();
  assert.deepEqual([played.width, played.height], [720, 540]);
  assert.ok(played.lit > 0, 'the video shows the show');
  assert.ok(!/\[REC\]/.test(played.title));
  assert.deepEqual(errors, []);
});

test('Ctrl+F6 records a WAV whose tones start where the native render\'s do, after one constant offset', async () => {
  const folder = mkdtempSync(join(downloads, 'sound-'));
  const keys = '0:enter,33000:space,38000:a';
  const native = runNative(['--headless', '--keys', keys, '--wav', 'w.wav'], ['w.wav']);
  const nativeOnsets = toneOnsets(native.outputs['w.wav']);
  // The clock seeds the breakout's random numbers: the native run's, so the tones are the same.
  const { page, errors } = await openDownloading(`keys=${keys}&clock=00:00:00.00`, folder);
  await page.waitForFunction(() => Module.loaderPage.presents > 0);
  await chord(page, ['Control', 'F6']);
  await page.waitForFunction(() => /\[REC\]/.test(document.title), { timeout: 10000 });
  // The end of the show ends the recording.
  await page.waitForFunction(() => Module.loaderPage.exitCode !== null, { timeout: 90000, polling: 200 });
  const [wav] = await downloaded(folder, ['audio0000.wav']);
  await page.close();
  const onsets = toneOnsets(wav);
  assert.equal(wav.readUInt32LE(24), 49716, 'at the chip\'s rate');
  // In real time the breakout's last tones move with the moment its key is taken.
  const compared = Math.min(onsets.length, nativeOnsets.length) - 2;
  assert.ok(compared >= nativeOnsets.length * 0.8, `${onsets.length} tones recorded, native ${nativeOnsets.length}`);
  const offsets = onsets.slice(0, compared).map((at, i) => at - nativeOnsets[i]).sort((a, b) => a - b);
  const median = offsets[Math.floor(offsets.length / 2)];
  const oneMs = 49716 / 1000;
  const off = onsets.slice(0, compared).map((at, i) => [i, at - nativeOnsets[i] - median])
    .filter(([, d]) => Math.abs(d) > oneMs).slice(0, 5).map(([i, d]) => `tone ${i} ${(d / oneMs).toFixed(2)} ms off`);
  assert.deepEqual(off, []);
  assert.deepEqual(errors, []);
});
