// The page on a phone, by touch alone: taps start the show and end it, a finger held steers the
// pong's paddle, and the strip of keys sits below the picture.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { launch, openPage, untilWarningText } from './browser.mjs';

const pagePath = process.env.LOADER_PAGE || new URL('../../build-web/loader.html', import.meta.url).pathname;
const phone = { width: 390, height: 844, deviceScaleFactor: 1, isMobile: true, hasTouch: true };
// The show's own times, for a key at 0 ms: the first pong round plays from about 7,200 ms, the
// orbiting dots wait for a key from about 31,000 ms.
const pongPlaysMs = 7600;
const orbitWaitsMs = 33000;

let browser;
let closeBrowser;
before(async () => ({ browser, close: closeBrowser } = await launch(phone)));
after(async () => closeBrowser && closeBrowser());

// The 4:3 picture on the canvas, in CSS pixels (the canvas has one device pixel for each).
async function pictureOf(page) {
  return page.evaluate(() => {
    const box = Module.loaderPage.canvas.getBoundingClientRect();
    const width = Math.min(box.width, (box.height * 4) / 3);
    const height = (width * 3) / 4;
    return { left: box.left + (box.width - width) / 2, top: box.top + (box.height - height) / 2, width, height };
  });
}

// The top row of the player's paddle, in the show's 200 rows: the first lit pixel of a column
// the paddle covers at the picture's left edge.
async function paddleTop(page, picture) {
  return page.evaluate((p) => {
    const canvas = Module.loaderPage.canvas;
    const x = Math.round(p.left + (3.5 * p.width) / 320);
    const top = Math.round(p.top);
    const column = canvas.getContext('2d').getImageData(x, top, 1, Math.round(p.height)).data;
    for (let y = 0; y < column.length / 4; y++) {
      if (column[y * 4] + column[y * 4 + 1] + column[y * 4 + 2] > 0) return Math.floor((y * 200) / p.height);
    }
    return -1;
  }, picture);
}

async function untilShowMs(page, ms) {
  await page.waitForFunction((at) => performance.now() - Module.loaderPage.firstPictureMs >= at,
                             { timeout: ms + 30000, polling: 100 }, ms);
}

test('by touch alone: taps start and end the show, a finger held in the upper half moves the paddle up', async () => {
  const { page, errors } = await openPage(browser, pagePath, '', (p) => p.setViewport(phone));
  await page.waitForFunction(() => Module.loaderPage.presents > 0);
  const picture = await pictureOf(page);
  const middle = { x: picture.left + picture.width / 2, y: picture.top + picture.height / 2 };

  // The strip of keys is below the picture, clear of it.
  const strip = await page.evaluate(() => {
    const box = document.getElementById('strip');
    const rect = box.getBoundingClientRect();
    return { hidden: box.hidden, top: rect.top, bottom: rect.bottom, keys: [...box.querySelectorAll('button')].map((b) => b.textContent) };
  });
  assert.equal(strip.hidden, false);
  assert.deepEqual(strip.keys, ['Esc', 'Enter', 'Space', 'Up', 'Down']);
  assert.ok(strip.top >= picture.top + picture.height && strip.bottom <= phone.height, `the strip at ${strip.top}-${strip.bottom} px`);

  // A tap at the warning goes on: the warning's grey text goes from the picture.
  await page.touchscreen.tap(middle.x, middle.y + 20);
  await untilWarningText(page, false, { polling: 'raf', area: picture });

  await untilShowMs(page, pongPlaysMs);
  const before = await paddleTop(page, picture);
  assert.ok(before >= 45 && before <= 55, `the paddle starts at row ${before}`);
  await page.touchscreen.touchStart(middle.x, picture.top + picture.height / 4);
  await new Promise((resolve) => setTimeout(resolve, 1500));
  const held = await paddleTop(page, picture);
  await page.touchscreen.touchEnd();
  assert.ok(held < before - 20, `the paddle went from row ${before} to ${held}`);

  // From the orbit's last stage, a tap ends it; one more ends the breakout after the credits.
  await untilShowMs(page, orbitWaitsMs);
  for (let tap = 0; tap < 30; tap++) {
    await page.touchscreen.tap(middle.x, middle.y + 20);
    if (await page.waitForFunction(() => Module.loaderPage.exitCode !== null, { timeout: 1000, polling: 100 }).catch(() => null)) break;
  }
  assert.equal(await page.evaluate(() => Module.loaderPage.exitCode), 0);
  assert.deepEqual(errors, []);
  await page.close();
});
