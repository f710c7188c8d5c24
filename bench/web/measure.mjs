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

// Percent of one core over seconds, from fromMs after the page opened.
async function cpuPercent(query, fromMs, seconds, empty = false) {
  const { browser, close } = await launch();
  const pid = browser.process().pid;
  const page = await browser.newPage();
  await page.goto(empty ? 'data:text/html,<body style="background:#000"></body>' : `file://${pagePath}?${query}`);
  await sleep(fromMs);
  const before = treeCpuSeconds(pid);
  await sleep(seconds * 1000);
  const used = treeCpuSeconds(pid) - before;
  await close();
  return (used / seconds) * 100;
}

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

// The page's time at every 256th Delay of the whole show against the native trace's.
async function pace() {
  const keys = '0:enter,33000:space,40000:a';
  const dir = mkdtempSync(join(tmpdir(), 'loader-pace-'));
  spawnSync(native, ['--headless', '--keys', keys, '--trace', join(dir, 't')]);
  const virtual = new Map();
  for (const line of readFileSync(join(dir, 't'), 'utf8').split('\n')) {
    const f = line.split(' ');
    if (f[0] === 'delay' && Number(f[1]) % 256 === 0) virtual.set(Number(f[1]), Number(f[2]));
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
results.firstPictureMs = await firstPictureMs();
results.cpuEmpty = await cpuPercent('', 2000, 10, true);
results.cpuWarning = await cpuPercent('', 2000, 10);
results.cpuPong = await cpuPercent('keys=0:enter', 5000, 10);
results.cpuBreakout = await cpuPercent('keys=0:enter,33000:space', 35000, 10);
results.enterMs = await enterToGraphicsMs();
results.pace = await pace();
console.log(`first picture after load      ${results.firstPictureMs.toFixed(0)} ms (median of 5)`);
console.log(`CPU, empty page               ${results.cpuEmpty.toFixed(1)} % of a core`);
console.log(`CPU, the warning              ${results.cpuWarning.toFixed(1)} %`);
console.log(`CPU, the pong                 ${results.cpuPong.toFixed(1)} %`);
console.log(`CPU, the breakout             ${results.cpuBreakout.toFixed(1)} %`);
console.log(`Enter to the graphics           ${results.enterMs.toFixed(0)} ms (seen at the next animation frame)`);
console.log(`schedule, worst drift to 30 s ${results.pace.worst.toFixed(3)} % (last: Delay ${results.pace.last?.[0]} at ${results.pace.last?.[1]?.toFixed(0)} ms, native ${results.pace.last?.[2]} ms)`);
