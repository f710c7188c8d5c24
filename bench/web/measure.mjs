// Measures the page in headless Chromium: load to first picture, CPU at the warning, in the
// pong and in the breakout beside an empty page, and how the page keeps the show's schedule.
// Usage: node measure.mjs PAGE.html NATIVE_LOADER
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { launch, openPage } from '../../web/test/browser.mjs';
import { cpuPercent, floorPongBreakout, sleep } from './cpu.mjs';

const [pagePath, native] = process.argv.slice(2);

const emptyPage = 'data:text/html,<body style="background:#000"></body>';
// What any drawing at the cursor's rate costs in this browser: a page that changes one cell-sized
// rectangle of a window-filling canvas (as the page makes it) every 8 VGA frames, and nothing else.
const blinkingCellPage = 'data:text/html,' + encodeURIComponent(`<!doctype html>
<style>html, body { margin: 0; height: 100%; background: #000; overflow: hidden }
canvas { display: block; width: 100vw; height: 100vh }</style><canvas></canvas><script>
const canvas = document.querySelector('canvas');
canvas.width = canvas.clientWidth * devicePixelRatio;
canvas.height = canvas.clientHeight * devicePixelRatio;
const context = canvas.getContext('2d', { alpha: false, desynchronized: true });
let on = false;
setInterval(() => { on = !on; context.fillStyle = on ? '#aaa' : '#000'; context.fillRect(12, 500, 12, 22); }, 8000 / 70.086);
</script>`);

async function firstPictureMs() {
  const { browser, close } = await launch();
  const times = [];
  for (let i = 0; i < 5; i++) {
    const { page } = await openPage(browser, pagePath, '');
    await page.waitForFunction(() => Module.loaderPage.firstPictureMs > 0, { polling: 5 });
    times.push(await page.evaluate(() => Module.loaderPage.firstPictureMs));
    await page.close();
  }
  await close();
  times.sort((a, b) => a - b);
  return times[2];
}

// From Enter at the warning to a canvas without the warning's text (mode 13h starts black).
async function enterToGraphicsMs() {
  const { browser, close } = await launch();
  const { page } = await openPage(browser, pagePath, '');
  await page.waitForFunction(() => Module.loaderPage.presents > 0);
  await sleep(500);
  await page.evaluate(() => {
    window.enterPressedMs = 0;
    window.addEventListener('keydown', () => { window.enterPressedMs = performance.now(); }, { capture: true, once: true });
  });
  await page.keyboard.press('Enter');
  const ms = await page.evaluate(() => new Promise((resolve) => {
    const canvas = Module.loaderPage.canvas;
    const context = canvas.getContext('2d');
    (function look() {
      const data = context.getImageData(0, 0, canvas.width, canvas.height / 4).data;
      let text = false;
      for (let i = 0; i < data.length && !text; i += 4) text = data[i] === 0xaa && data[i + 1] === 0xaa && data[i + 2] === 0xaa;
      if (!text) return resolve(performance.now() - window.enterPressedMs);
      requestAnimationFrame(look);
    })();
  }));
  await close();
  return ms;
}

// The page's time at every 64th Delay of the whole show against the native trace's.
async function pace() {
  const keys = '0:enter,33000:space,40000:a';
  const dir = mkdtempSync(join(tmpdir(), 'loader-pace-'));
  spawnSync(native, ['--headless', '--keys', keys, '--trace', join(dir, 't')]);
  const virtual = new Map();
  for (const line of readFileSync(join(dir, 't'), 'utf8').split('\n')) {
    const f = line.split(' ');
    if (f[0] === 'delay' && Number(f[1]) % 64 === 0) virtual.set(Number(f[1]), Number(f[2]));
  }
  rmSync(dir, { recursive: true, force: true });
  const { browser, close } = await launch();
  const { page } = await openPage(browser, pagePath, `keys=${keys}`);
  await page.waitForFunction(() => Module.loaderPage.exitCode !== null, { timeout: 120000, polling: 500 });
  const points = await page.evaluate(() => Module.loaderPage.pace);
  await close();
  // Up to the orbit's wait for the key: there the schedule is the show's alone.
  let worst = 0;
  let last = null;
  for (const [n, ms] of points) {
    const v = virtual.get(n);
    if (v === undefined || v > 30000 || v < 1000) continue;
    worst = Math.max(worst, Math.abs(ms - v) / v);
    last = [n, ms, v];
  }
  return { worst: worst * 100, last };
}

const results = {};
// The page's pong and breakout beside the floor page, measured one after the other in each round.
async function againstTheFloor(rounds) {
  const rows = [];
  for (let round = 0; round < rounds; round++) rows.push(await floorPongBreakout(pagePath));
  return rows;
}

const rounds = Number(process.env.ROUNDS || 3);
if (process.env.ONLY === 'floor') {
  for (const { floor, pong, breakout } of await againstTheFloor(rounds)) {
    console.log(`floor ${floor.percent.toFixed(1)} %, pong ${pong.percent.toFixed(1)} % (${(pong.percent / floor.percent).toFixed(2)}x, ` +
                `${pong.pictures.perSecond.toFixed(1)} pictures a second), breakout ${breakout.percent.toFixed(1)} % ` +
                `(${(breakout.percent / floor.percent).toFixed(2)}x, ${breakout.pictures.perSecond.toFixed(1)} pictures a second)`);
  }
  process.exit(0);
}
results.firstPictureMs = await firstPictureMs();
results.cpuEmpty = await cpuPercent(emptyPage, 2000, 10);
results.cpuBlinkingCell = await cpuPercent(blinkingCellPage, 2000, 10);
results.cpuWarning = await cpuPercent(showPage(''), 2000, 10);
results.cpuPong = await cpuPercent(showPage('keys=0:enter'), 5000, 10);
results.cpuBreakout = await cpuPercent(showPage('keys=0:enter,33000:space'), 35000, 10);
results.enterMs = await enterToGraphicsMs();
results.pace = await pace();
console.log(`first picture after load      ${results.firstPictureMs.toFixed(0)} ms (median of 5)`);
const warning = results.cpuWarning.pictures;
console.log(`CPU, empty page               ${results.cpuEmpty.percent.toFixed(1)} % of a core`);
console.log(`CPU, a cell drawn every blink ${results.cpuBlinkingCell.percent.toFixed(1)} % (nothing else on the page)`);
console.log(`CPU, the warning              ${results.cpuWarning.percent.toFixed(1)} % (${warning.perSecond.toFixed(2)} pictures a second, ${warning.pixels.toFixed(0)} pixels each)`);
console.log(`CPU, the pong                 ${results.cpuPong.percent.toFixed(1)} % (${results.cpuPong.pictures.perSecond.toFixed(1)} pictures a second)`);
console.log(`CPU, the breakout             ${results.cpuBreakout.percent.toFixed(1)} % (${results.cpuBreakout.pictures.perSecond.toFixed(1)} pictures a second)`);
for (const { floor, pong, breakout } of await againstTheFloor(rounds)) {
  console.log(`against the floor page         floor ${floor.percent.toFixed(1)} %, pong ${(pong.percent / floor.percent).toFixed(2)}x ` +
              `(${pong.pictures.perSecond.toFixed(1)} pictures a second), breakout ${(breakout.percent / floor.percent).toFixed(2)}x ` +
              `(${breakout.pictures.perSecond.toFixed(1)} pictures a second)`);
}
console.log(`Enter to the graphics           ${results.enterMs.toFixed(0)} ms (seen at the next animation frame)`);
console.log(`schedule, worst drift to 30 s ${results.pace.worst.toFixed(3)} % (last: Delay ${results.pace.last?.[0]} at ${results.pace.last?.[1]?.toFixed(0)} ms, native ${results.pace.last?.[2]} ms)`);
