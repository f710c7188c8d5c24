// The CPU of a whole headless browser over a page's steady state, and the pages the web benches
// measure the show against; shared by measure.mjs, emulator.mjs and threads.mjs.
import { readdirSync, readFileSync } from 'node:fs';

import { launch } from '../../web/test/browser.mjs';

const clockTicks = 100;

// A process's or thread's /proc stat: its name, its parent and the CPU seconds it has used.
function stat(path) {
  const text = readFileSync(path, 'utf8');
  const fields = text.slice(text.lastIndexOf(')') + 2).split(' ');
  return { name: text.slice(text.indexOf('(') + 1, text.lastIndexOf(')')), parent: Number(fields[1]),
           seconds: (Number(fields[11]) + Number(fields[12])) / clockTicks };
}

// The processes under rootPid, rootPid included.
function processesUnder(rootPid) {
  const parent = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try { parent.set(Number(entry), stat(`/proc/${entry}/stat`).parent); } catch { /* gone */ }
  }
  return [...parent.keys()].filter((pid) => {
    for (let p = pid; p; p = parent.get(p)) if (p === rootPid) return true;
    return false;
  });
}

// CPU seconds used so far by the browser and every process under it.
export function treeCpuSeconds(rootPid) {
  let total = 0;
  for (const pid of processesUnder(rootPid)) {
    try { total += stat(`/proc/${pid}/stat`).seconds; } catch { /* gone */ }
  }
  return total;
}

// CPU seconds so far of each thread under rootPid, by "pid/tid", with its process's type
// (browser, renderer, gpu-process, utility and its service) and its name.
export function threadCpuSeconds(rootPid) {
  const threads = new Map();
  for (const pid of processesUnder(rootPid)) {
    try {
      const command = readFileSync(`/proc/${pid}/cmdline`, 'utf8');
      const type = (command.match(/--type=([a-z-]+)/) || [null, 'browser'])[1];
      const service = (command.match(/--utility-sub-type=([\w.]+)/) || [null, ''])[1];
      for (const tid of readdirSync(`/proc/${pid}/task`)) {
        const t = stat(`/proc/${pid}/task/${tid}/stat`);
        threads.set(`${pid}/${tid}`, { process: service ? `${type} ${service}` : type, name: t.name, seconds: t.seconds });
      }
    } catch { /* gone */ }
  }
  return threads;
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The floor of a page showing the show: a 320 x 200 picture, changed and put on a canvas that the
// browser stretches over the window, 70 times a second, and nothing else.
export const floorPage = 'data:text/html,' + encodeURIComponent(`<!doctype html>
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
// the pictures it drew meanwhile, and their mean size. Options: browser, launch's options;
// prepare(page), before the page loads; ready(page), awaited after the load and before the wait;
// check(page), after the measured seconds, its result returned as checked.
export async function cpuPercent(url, fromMs, seconds, { browser: launchOptions = {}, prepare = null, ready = null, check = null } = {}) {
  const { browser, close } = await launch(launchOptions);
  try {
    const pid = browser.process().pid;
    const page = await browser.newPage();
    if (prepare) await prepare(page);
    await page.goto(url);
    if (ready) await ready(page);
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
    const checked = check ? await check(page) : null;
    return { percent: (used / seconds) * 100, pictures, checked };
  } finally {
    await close();
  }
}

// One round of the floor page, then the show's page (file pagePath) in the pong and in the breakout.
export async function floorPongBreakout(pagePath, options = {}) {
  const showPage = (query) => `file://${pagePath}?${query}`;
  const floor = await cpuPercent(floorPage, 5000, 10, options);
  const pong = await cpuPercent(showPage('keys=0:enter'), 5000, 10, options);
  const breakout = await cpuPercent(showPage('keys=0:enter,33000:space'), 35000, 10, options);
  return { floor, pong, breakout };
}
