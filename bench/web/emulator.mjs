// The page beside a DOS emulator in the browser (js-dos's player), in one interleaved loop in
// headless Chromium: the floor page, the page in the pong and in the breakout, and js-dos running
// square.jsdos and tone.jsdos. Prints each run, then % of a core and the ratio to the floor of
// each, min-max over the rounds. Fails when a page asked for anything off this machine, or when a
// DOS program was not seen running.
// Usage: node emulator.mjs PAGE.html JSDOS_DIST BUNDLES ROUNDS (from emulator.sh)
import { createReadStream, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { extname, resolve, sep } from 'node:path';

import { decodePngs } from '../../web/test/browser.mjs';
import { cpuPercent, floorPongBreakout, sleep } from './cpu.mjs';

const [pagePath, jsdosDist, bundles, roundsText] = process.argv.slice(2);
const rounds = Number(roundsText);
// As the show's page: the emulator's program runs 5 s before the 10 s measured.
const settleMs = 5000;
const measuredSeconds = 10;

const types = {
  '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.jsdos': 'application/zip',
};

// The player filling the window with no controls of its own, started at once with the bundle; its
// emulator files from this server.
function playerPage(bundle) {
  return `<!doctype html><meta charset="utf-8">
<link rel="stylesheet" href="/js-dos/js-dos.css"><script src="/js-dos/js-dos.js"></script>
<style>html, body { margin: 0; height: 100%; background: #000; overflow: hidden } #dos { width: 100vw; height: 100vh }</style>
<div id="dos"></div><script>
Dos(document.getElementById('dos'), {
  url: '/bundles/${bundle}.jsdos', pathPrefix: '/js-dos/emulators/', autoStart: true, kiosk: true,
  onEvent: (event) => { if (event === 'ci-ready') window.emulatorReady = true; },
});
</script>`;
}

// Serves the player, js-dos's files and the bundles from this machine, and counts what it sent.
let bytesServed = 0;
const server = createServer((request, response) => {
  const path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
  const send = (status, type, body) => { response.writeHead(status, { 'content-type': type }); response.end(body); };
  if (path.startsWith('/player/')) {
    const body = playerPage(path.slice('/player/'.length).replace(/[^a-z]/g, ''));
    bytesServed += Buffer.byteLength(body);
    return send(200, types['.html'], body);
  }
  const roots = [['/js-dos/', jsdosDist], ['/bundles/', bundles]];
  const [prefix, root] = roots.find(([p]) => path.startsWith(p)) || [];
  const file = root && resolve(root, path.slice(prefix.length));
  if (!file || !file.startsWith(resolve(root) + sep)) return send(404, 'text/plain', 'not here\n');
  let size;
  try { size = statSync(file).isFile() ? statSync(file).size : -1; } catch { size = -1; }
  if (size < 0) return send(404, 'text/plain', 'not here\n');
  bytesServed += size;
  response.writeHead(200, { 'content-type': types[extname(file)] || 'application/octet-stream', 'content-length': size });
  createReadStream(file).pipe(response);
});

// The browser's proxy for everything that is not this machine's (Chromium goes to loopback
// addresses directly): whatever reaches it is noted and refused, so nothing leaves the machine.
// A page's request carries where it comes from; the rest is the browser's own (its clock, its
// updates and accounts), asked at every start whatever the page.
const pagesAsked = [];
const browserAsked = new Map();
const browserAsks = (what) => browserAsked.set(what, (browserAsked.get(what) || 0) + 1);
const proxy = createServer((request, response) => {
  if (request.headers.referer || request.headers.origin) pagesAsked.push(request.url);
  else browserAsks(new URL(request.url).host);
  response.writeHead(403);
  response.end();
});
proxy.on('connect', (request, socket) => { browserAsks(request.url.replace(/:443$/, '')); socket.destroy(); });

const listen = (s) => new Promise((done) => s.listen(0, '127.0.0.1', () => done(s.address().port)));
const port = await listen(server);
const proxyPort = await listen(proxy);
const browserOptions = { extraArgs: [`--proxy-server=http://127.0.0.1:${proxyPort}`] };

// What a page or its workers asked for that is neither this server's, a file, data nor a blob.
function watchRequests(page) {
  page.on('request', (request) => {
    const url = request.url();
    if (!/^(data:|blob:|file:)/.test(url) && !url.startsWith(`http://127.0.0.1:${port}/`)) pagesAsked.push(url);
  });
}

// The bright pixels of a screenshot of the page: how many, and their bounds.
async function brightArea(page) {
  const [{ width, data }] = await decodePngs(page, [await page.screenshot({ type: 'png' })]);
  const area = { count: 0, left: Infinity, top: Infinity, right: -1, bottom: -1 };
  for (let i = 0; i < data.length; i += 4) {
    if (data[i] < 200 || data[i + 1] < 200 || data[i + 2] < 200) continue;
    const x = (i / 4) % width;
    const y = Math.floor(i / 4 / width);
    area.count++;
    area.left = Math.min(area.left, x); area.right = Math.max(area.right, x);
    area.top = Math.min(area.top, y); area.bottom = Math.max(area.bottom, y);
  }
  return area;
}

// square.asm in mode 13h: one white square, 16 pixels a side scaled, somewhere else 200 ms later.
async function squareMoves(page) {
  const first = await brightArea(page);
  await sleep(200);
  const second = await brightArea(page);
  const side = (area) => Math.max(area.right - area.left, area.bottom - area.top) + 1;
  const moved = first.left !== second.left || first.top !== second.top;
  if (!first.count || !second.count || side(first) > 100 || side(second) > 100 || !moved) {
    throw new Error(`js-dos did not show square.asm's square moving: white pixels at ` +
                    `${JSON.stringify(first)} then ${JSON.stringify(second)}`);
  }
  return `square ${side(second)} pixels a side moved from (${first.left}, ${first.top}) to (${second.left}, ${second.top}) in 200 ms`;
}

// The player's sound worklet, kept as it is made, to listen to its output afterwards.
async function keepAudioNodes(page) {
  await page.evaluateOnNewDocument(() => {
    const Made = window.AudioWorkletNode;
    window.benchAudioNodes = [];
    window.AudioWorkletNode = class extends Made {
      constructor(...args) { super(...args); window.benchAudioNodes.push(this); }
    };
  });
}

// tone.asm's voice: the worklet's context running and its output loud, at the loudest of 20
// looks 25 ms apart (the tone is keyed at a new pitch every 20 ms).
async function toneSounds(page) {
  const heard = await page.evaluate(async () => {
    const node = window.benchAudioNodes[0];
    if (!node) return { nodes: 0 };
    const analyser = node.context.createAnalyser();
    analyser.fftSize = 2048;
    node.connect(analyser);
    const samples = new Float32Array(analyser.fftSize);
    let loudest = 0;
    for (let i = 0; i < 20; i++) {
      await new Promise((done) => setTimeout(done, 25));
      analyser.getFloatTimeDomainData(samples);
      loudest = Math.max(loudest, Math.sqrt(samples.reduce((sum, s) => sum + s * s, 0) / samples.length));
    }
    return { nodes: window.benchAudioNodes.length, state: node.context.state, rate: node.context.sampleRate, loudest };
  });
  if (!heard.nodes || heard.state !== 'running' || !(heard.loudest > 0.01)) {
    throw new Error(`js-dos's sound did not play tone.asm's voice: ${JSON.stringify(heard)}`);
  }
  return `sound worklet ${heard.state} at ${heard.rate} Hz, loudest RMS ${heard.loudest.toFixed(3)} of 1`;
}

async function emulatorRun(bundle, check) {
  return cpuPercent(`http://127.0.0.1:${port}/player/${bundle}`, settleMs, measuredSeconds, {
    browser: browserOptions,
    prepare: async (page) => { watchRequests(page); await keepAudioNodes(page); },
    ready: (page) => page.waitForFunction(() => window.emulatorReady === true, { timeout: 60000, polling: 100 })
      .catch(() => { throw new Error(`js-dos was not ready to run ${bundle}.jsdos within 60 s of the load`); }),
    check,
  });
}

const rows = [];
let emulatorBytes = 0;
for (let round = 1; round <= rounds; round++) {
  const { floor, pong, breakout } = await floorPongBreakout(pagePath, { browser: browserOptions, prepare: watchRequests });
  const served = bytesServed;
  const square = await emulatorRun('square', squareMoves);
  emulatorBytes = bytesServed - served;
  const tone = await emulatorRun('tone', toneSounds);
  if (pagesAsked.length) {
    throw new Error(`a page asked for what is not on this machine: ${[...new Set(pagesAsked)].slice(0, 10).join(', ')}`);
  }
  const row = { floor, pong, breakout, square, tone };
  rows.push(row);
  console.log(`round ${round}: ${Object.entries(row).map(([name, run]) => `${name} ${run.percent.toFixed(1)} %`).join(', ')}`);
  console.log(`  js-dos square: ${square.checked}; tone: ${tone.checked}`);
}
console.log(`the player, js-dos's files and the square's bundle: ${emulatorBytes} bytes served; no page asked for anything else`);
console.log(`the browser's own requests, refused: ${[...browserAsked].map(([host, n]) => `${host} ${n}`).join(', ') || 'none'}`);

const span = (values, digits) => {
  const [low, high] = [Math.min(...values), Math.max(...values)].map((v) => v.toFixed(digits));
  return low === high ? low : `${low}-${high}`;
};
console.log(`\n| what (min-max over ${rounds} rounds) | % of a core | x the floor |\n|---|---|---|`);
const names = {
  floor: 'the floor page (a 320 x 200 picture 70 times a second)', pong: 'the page, the pong',
  breakout: 'the page, the breakout with its sound', square: 'js-dos 8.4.1 running square.asm',
  tone: 'js-dos 8.4.1 running tone.asm, with its sound',
};
for (const [key, title] of Object.entries(names)) {
  const percents = rows.map((row) => row[key].percent);
  const ratios = rows.map((row) => row[key].percent / row.floor.percent);
  console.log(`| ${title} | ${span(percents, 1)} | ${key === 'floor' ? '1' : span(ratios, 2)} |`);
}
for (const s of [server, proxy]) { s.closeAllConnections(); s.close(); }
