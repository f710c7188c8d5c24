// The jump keys in the page, headless Chromium: from each key's keydown to the target's first
// picture on the canvas (the replay of the run to there included), for Ctrl+PgDn from the warning
// to the breakout, Ctrl+PgUp back through the scenes and Ctrl+Home, and ?start=breakout's first
// picture after load.
// Usage: node jumps.mjs PAGE.html [ROUNDS]
import { launch, openPage } from '../../web/test/browser.mjs';

const [pagePath, roundsArg] = process.argv.slice(2);
const rounds = Number(roundsArg || 3);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const { browser, close } = await launch();
async function chord(page, key) {
  await page.keyboard.down('Control');
  await page.keyboard.press(key);
  await page.keyboard.up('Control');
}
const all = [];
for (let round = 1; round <= rounds; round++) {
  const { page } = await openPage(browser, pagePath, '');
  await page.waitForFunction(() => Module.loaderPage.presents > 0);
  for (let i = 0; i < 6; i++) { await chord(page, 'PageDown'); await sleep(400); }
  for (let i = 0; i < 6; i++) { await chord(page, 'PageUp'); await sleep(150); }
  await chord(page, 'Home');
  await sleep(400);
  const jumps = await page.evaluate(() => Module.loaderPage.jumps);
  await page.close();
  all.push(...jumps);
  console.log(`round ${round}: each, in ms: ${jumps.map((ms) => ms.toFixed(0)).join(' ')}`);
  const mean = jumps.reduce((a, b) => a + b, 0) / jumps.length;
  console.log(`round ${round}: ${jumps.length} jumps, keydown to first picture ${mean.toFixed(1)} ms on average, ` +
              `${Math.max(...jumps).toFixed(1)} ms at most`);
  const started = await openPage(browser, pagePath, 'start=breakout');
  await started.page.waitForFunction(() => Module.loaderPage.firstPictureMs > 0, { timeout: 20000 });
  const firstMs = await started.page.evaluate(() => Module.loaderPage.firstPictureMs);
  await started.page.close();
  console.log(`round ${round}: start=breakout, its first picture ${firstMs.toFixed(0)} ms after the page's start`);
}
await close();
