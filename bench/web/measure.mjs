// Measures the page in headless Chromium: load to first picture, CPU at the warning, in the
// pong and in the breakout beside an empty page, and how the page keeps the show's schedule.
// Usage: node measure.mjs PAGE.html NATIVE_LOADER
import { spawnSync } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { launch, openPage } from '../../web/test/browser.mjs';

const [pagePath, native] = process.argv.slice(2);
const clockTicks = 100;

// CPU seconds used so far by the browser and every process under it.
function treeCpuSeconds(rootPid) {
  const parent = new Map();
  const cpu = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parent.set(Number(entry), Number(fields[1]));
      cpu.set(Number(entry), (Number(fields[11]) + Number(fields[12])) / clockTicks);
    } catch { /* gone */ }
  }
  let total = 0;
  for (const [pid, seconds] of cpu) {
    for (let p = pid; p; p = parent.get(p)) {
      if (p === rootPid) { total += seconds; break; }
    }
  }
  return total;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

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

// The floor of a page showing the show: a 320 x 200 picture, changed and put on a canvas that the
// browser stretches over the window, 70 times a second, and nothing else.
const floorPage = 'data:text/html,' + encodeURIComponent(`<!doctype html>
<style>html, body { margin: 0; height: 100%; background: #000; overflow: hidden }
canvas { display: block; width: 100vw; height: 100vh; image-rendering: pixelated }</style>
<canvas width="320" height="200"></canvas><script>
const context = document.querySelector('canvas').getContext('2d', { alpha: false, desynchronized: true });
const picture = new ImageData(320, 200);
const frameMs = 1000 / 70.086;
let frame = 0;
function put() {
  frame++;
  for (let i = 0; i < picture.data.length; i += 4) {
    picture.data[i] = (i + frame) & 255; picture.data[i + 1] = frame & 255; picture.data[i + 2] = 128; picture.data[i + 3] = 255;
  }
  context.putImageData(picture, 0, 0);
  setTimeout(put, Math.max(0, frame * frameMs - performance.now()));
}
put();
</script>`);

// Percent of one core over seconds, from fromMs after the page opened; for the show's page also
// the pictures it drew meanwhile, and their mean size.
async function cpuPercent(url, fromMs, seconds) {
  const { browser, close } = await launch();
  const pid = browser.process().pid;
  const page = await browser.newPage();
  await page.goto(url);
  await sleep(fromMs);
  const show = url.startsWith('file:');
  const presentsBefore = show ? await page.evaluate(() => Module.loaderPage.presents) : 0;
  const picturesBefore = show ? await page.evaluate(() => Module.loaderPage.pictures) : 0;
  const before = treeCpuSeconds(pid);
  await sleep(seconds * 1000);
  const used = treeCpuSeconds(pid) - before;
  const pictures = { perSecond: 0, pixels: 0, rectanglesPerSecond: 0 };
  if (show) {
    const { presents, shown, recent } = await page.evaluate(() => ({
      presents: Module.loaderPage.presents, shown: Module.loaderPage.pictures, recent: Module.loaderPage.recentPresents || [],
    }));
    pictures.perSecond = (shown - picturesBefore) / seconds;
    pictures.rectanglesPerSecond = (presents - presentsBefore) / seconds;
    const last = recent.slice(-Math.min(recent.length, presents - presentsBefore));
    pictures.pixels = last.length ? last.reduce((sum, [, w, h]) => sum + w * h, 0) / last.length : 0;
  }
  await close();
  return { percent: (used / seconds) * 100, pictures };
}
const showPage = (query) => `file://${pagePath}?${query}`;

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
  for (let round = 0; round < rounds; round++) {
    const floor = await cpuPercent(floorPage, 5000, 10);
    const pong = await cpuPercent(showPage('keys=0:enter'), 5000, 10);
    const breakout = await cpuPercent(showPage('keys=0:enter,33000:space'), 35000, 10);
    rows.push({ floor, pong, breakout });
  }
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
