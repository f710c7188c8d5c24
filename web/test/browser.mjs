// Debian's Chromium, headless and offline, through puppeteer-core; shared by the tests and bench/web/.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import puppeteer from 'puppeteer-core';

export const chromiumPath = process.env.CHROMIUM || '/usr/bin/chromium';

// A fresh browser with a profile of its own, removed again by close(). throttled: a hidden tab's
// timers and rendering are held back as Chromium does by default.
export async function launch({ width = 960, height = 720, extraArgs = [], throttled = false } = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'loader-chromium-'));
  const args = [
    '--headless', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
    '--disable-sync', '--no-first-run', `--user-data-dir=${profile}`,
    // The tests hear the sound without a key or click first.
    '--autoplay-policy=no-user-gesture-required',
    // Timers and rendering run as in a visible tab.
    ...(throttled ? [] : ['--disable-background-timer-throttling', '--disable-renderer-backgrounding']),
    `--window-size=${width},${height}`,
    ...extraArgs,
  ];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: chromiumPath, headless: true, args, defaultViewport: { width, height },
    userDataDir: profile,
  });
  const close = async () => {
    await browser.close();
    rmSync(profile, { recursive: true, force: true });
  };
  return { browser, close };
}

// Opens the page with the query's options and collects what it logs as errors; prepare(page),
// if given, runs before the page loads (a device to emulate, a browser feature to take away).
export async function openPage(browser, pagePath, query = '', prepare = null) {
  const page = await browser.newPage();
  const errors = [];
  page.on('console', (message) => { if (message.type() === 'error') errors.push(message.text()); });
  page.on('pageerror', (error) => errors.push(String(error)));
  if (prepare) await prepare(page);
  await page.goto(`file://${pagePath}${query ? '?' + query : ''}`);
  return { page, errors };
}

// PNGs decoded by the browser: their sizes and RGBA bytes.
export async function decodePngs(page, pngs) {
  const decoded = await page.evaluate(async (list) => {
    const out = [];
    for (const base64 of list) {
      const image = new Image();
      image.src = 'data:image/png;base64,' + base64;
      await image.decode();
      const canvas = new OffscreenCanvas(image.width, image.height);
      const context = canvas.getContext('2d');
      context.drawImage(image, 0, 0);
      const data = context.getImageData(0, 0, image.width, image.height).data;
      let text = '';
      for (let i = 0; i < data.length; i += 0x8000) text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
      out.push([image.width, image.height, btoa(text)]);
    }
    return out;
  }, pngs.map((png) => png.toString('base64')));
  return decoded.map(([width, height, data]) => ({ width, height, data: Buffer.from(data, 'base64') }));
}

// Runs in the page: whether the warning's grey text (0xAAAAAA) is in the top quarter of the
// canvas, or of its part area ({left, top, width, height}), as wanted.
function warningTextIs(wanted, area) {
  const canvas = Module.loaderPage.canvas;
  const part = area || { left: 0, top: 0, width: canvas.width, height: canvas.height };
  const data = canvas.getContext('2d').getImageData(part.left, part.top, part.width, part.height / 4).data;
  for (let i = 0; i < data.length; i += 4) if (data[i] === 0xaa && data[i + 1] === 0xaa && data[i + 2] === 0xaa) return wanted;
  return !wanted;
}

// Whether the warning's text is on the canvas now.
export function warningTextShown(page) {
  return page.evaluate(warningTextIs, true, null);
}

// Waits until the warning's text is on the canvas (shown) or gone from it; area as above.
export function untilWarningText(page, shown, { polling = 100, area = null } = {}) {
  return page.waitForFunction(warningTextIs, { timeout: 10000, polling }, shown, area);
}
