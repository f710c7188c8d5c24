// The page in headless Chromium against the native program: what it shows, what it plays, how
// it ends. Each check returns what it found wrong, so that a planted fault can be seen to fail it.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { decodePngs, launch, openPage, untilWarningText } from './browser.mjs';
import { runNative, wavPeak } from './native.mjs';

const pagePath = process.env.LOADER_PAGE || new URL('../../build-web/loader.html', import.meta.url).pathname;
// 720 x 540 device pixels: text mode's 720 columns one to one, and at nearest scaling every
// canvas row one of the picture's rows.
const view = { width: 720, height: 540 };
const chipRateHz = 49716;

let browser;
let closeBrowser;
before(async () => ({ browser, close: closeBrowser } = await launch(view)));
after(async () => closeBrowser && closeBrowser());

async function open(query) {
  return openPage(browser, pagePath, query);
}

async function canvasPixels(page) {
  const base64 = await page.evaluate(() => {
    const canvas = Module.loaderPage.canvas;
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let text = '';
    for (let i = 0; i < data.length; i += 0x8000) text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
    return [canvas.width, canvas.height, btoa(text)];
  });
  return { width: base64[0], height: base64[1], data: Buffer.from(base64[2], 'base64') };
}

function row(picture, y) {
  return picture.data.subarray(y * picture.width * 4, (y + 1) * picture.width * 4);
}

// The rows as runs of equal rows: enlarged with nearest scaling, a picture keeps its runs in order.
function rowRuns(picture) {
  const runs = [];
  for (let y = 0; y < picture.height; y++) {
    const r = row(picture, y);
    if (runs.length === 0 || !runs[runs.length - 1].equals(r)) runs.push(Buffer.from(r));
  }
  return runs;
}

// What differs between the canvas and a native picture of the same width, pixel for pixel.
function pictureProblems(canvas, native) {
  if (canvas.width !== native.width) return [`canvas ${canvas.width} wide, native ${native.width}`];
  const shown = rowRuns(canvas);
  const expected = rowRuns(native);
  const problems = [];
  if (shown.length !== expected.length) problems.push(`${shown.length} distinct row runs, native ${expected.length}`);
  for (let i = 0; i < Math.min(shown.length, expected.length) && problems.length < 5; i++) {
    if (!shown[i].equals(expected[i])) problems.push(`row run ${i} differs`);
  }
  return problems;
}

function colourKey(data, at) {
  return (data[at] << 16) | (data[at + 1] << 8) | data[at + 2];
}

function coloursOf(picture) {
  const colours = new Set();
  for (let at = 0; at < picture.data.length; at += 4) colours.add(colourKey(picture.data, at));
  return colours;
}

function foreignColours(canvas, palette) {
  const foreign = new Set();
  for (const colour of coloursOf(canvas)) if (!palette.has(colour)) foreign.add(colour.toString(16).padStart(6, '0'));
  return [...foreign].slice(0, 8).map((c) => `colour #${c} is not the native program's`);
}

async function warningProblems(query) {
  // The cursor blinks: the canvas shows one of the two phases, as the native program draws
  // them at a key 1,000 ms (cursor on) and 1,100 ms (off) into the warning.
  const on = runNative(['--headless', '--keys', '1000:esc', '--snap', '999:w.png'], ['w.png']);
  const off = runNative(['--headless', '--keys', '1100:esc', '--snap', '1099:w.png'], ['w.png']);
  const { page, errors } = await open(query);
  await page.waitForFunction(() => Module.loaderPage.presents > 0);
  const [nativeOn, nativeOff] = await decodePngs(page, [on.outputs['w.png'], off.outputs['w.png']]);
  assert.ok(!nativeOn.data.equals(nativeOff.data), 'the native cursor blinks');
  const canvas = await canvasPixels(page);
  await page.close();
  const againstOn = pictureProblems(canvas, nativeOn);
  const againstOff = pictureProblems(canvas, nativeOff);
  const problems = againstOn.length === 0 || againstOff.length === 0 ? [] : [...againstOn, ...againstOff];
  return [...problems, ...errors];
}

// The snake and the pong rounds, the page's canvas at three moments beside the colours of the
// native program's pictures every 250 ms of the same scenes.
async function paletteProblems(query) {
  const snaps = [];
  for (let ms = 250; ms <= 20000; ms += 250) snaps.push('--snap', `${ms}:s${ms}.png`);
  const names = snaps.filter((_, i) => i % 2 === 1).map((s) => s.split(':')[1]);
  const native = runNative(['--headless', '--keys', '0:enter', '--max-ms', '20500', ...snaps], names);
  const { page, errors } = await open(query);
  const palette = new Set();
  for (const picture of await decodePngs(page, names.map((n) => native.outputs[n]))) {
    for (const colour of coloursOf(picture)) palette.add(colour);
  }
  const problems = [];
  for (const atMs of [3000, 6000, 9000]) {
    await page.waitForFunction((ms) => performance.now() >= ms, { timeout: 60000, polling: 50 }, atMs);
    problems.push(...foreignColours(await canvasPixels(page), palette));
  }
  await page.close();
  return [...new Set(problems), ...errors];
}

// The breakout, heard: every write the show makes arrives, in order and none late, about as many
// as the native run makes with the same keys (in real time the breakout's length moves a little),
// and the loudest sample is as loud as the native render's, one voice at a time.
async function breakoutProblems(query) {
  const keys = '0:enter,33000:space,38000:a';
  const native = runNative(['--headless', '--keys', keys, '--trace', 't', '--wav', 'w.wav'], ['t', 'w.wav']);
  const nativeWrites = native.outputs.t.toString().split('\n').filter((l) => l.startsWith('opl ')).length;
  const nativePeak = wavPeak(native.outputs['w.wav']);
  const { page, errors } = await open(`keys=${keys}&${query}`);
  await page.waitForFunction(() => Module.loaderPage.exitCode !== null, { timeout: 90000, polling: 200 });
  // The last report of the worklet after the end.
  await page.waitForFunction(() => {
    const s = Module.loaderPage.audioStats;
    return s && s.received >= Module.loaderPage.writesMade;
  }, { timeout: 2000, polling: 50 }).catch(() => {});
  const { exitCode, audioStats, writesMade } = await page.evaluate(() => Module.loaderPage);
  await page.close();
  const problems = [...errors];
  if (exitCode !== 0) problems.push(`exit code ${exitCode}`);
  if (!audioStats) return [...problems, 'the worklet never reported'];
  if (audioStats.received !== writesMade) problems.push(`${audioStats.received} writes arrived of ${writesMade}`);
  if (Math.abs(writesMade - nativeWrites) > nativeWrites / 10) problems.push(`${writesMade} writes made, native ${nativeWrites}`);
  if (audioStats.unordered !== 0) problems.push(`${audioStats.unordered} writes were stamped before the write made before them`);
  if (audioStats.late !== 0) {
    const byMs = (audioStats.lateMostSamples / chipRateHz) * 1000;
    const atS = audioStats.firstLateSample / chipRateHz;
    problems.push(`${audioStats.late} writes were late, by up to ${byMs.toFixed(1)} ms, the first ${atS.toFixed(2)} s into the sound`);
  }
  if (audioStats.peak < nativePeak * 0.8 || audioStats.peak > nativePeak * 1.25) {
    problems.push(`peak ${audioStats.peak}, native ${nativePeak}`);
  }
  return problems;
}

describe('the page beside the native program', () => {
  test('the warning on the canvas is the native picture, pixel for pixel', async () => {
    assert.deepEqual(await warningProblems('scaling=nearest'), []);
  });

  test('every colour shown in the snake and the pong is one of the native pictures\'', async () => {
    assert.deepEqual(await paletteProblems('keys=0:enter&scaling=nearest'), []);
  });

  test('the breakout is heard, and a key ends the show', async () => {
    assert.deepEqual(await breakoutProblems(''), []);
  });
});

describe('planted faults are found', () => {
  test('red and blue swapped', async () => {
    assert.notDeepEqual(await paletteProblems('keys=0:enter&scaling=nearest&test-fault=red-blue'), []);
  });

  test('register writes dropped', async () => {
    assert.notDeepEqual(await breakoutProblems('test-fault=drop-writes'), []);
  });
});

describe('keys on the page', () => {
  // name | keys pressed at the warning | exit code
  const cases = [
    ['ESC at the warning ends the show', [['Escape']], 0],
    ['Ctrl+Pause is Ctrl-Break', [['Control', 'Pause']], 255],
    ['Ctrl+F9 ends the show at once', [['Control', 'F9']], 255],
  ];
  for (const [name, chords, code] of cases) {
    test(name, async () => {
      const { page, errors } = await open('');
      await page.waitForFunction(() => Module.loaderPage.presents > 0);
      for (const chord of chords) {
        for (const key of chord) await page.keyboard.down(key);
        for (const key of [...chord].reverse()) await page.keyboard.up(key);
      }
      await page.waitForFunction(() => Module.loaderPage.exitCode !== null, { timeout: 10000 });
      assert.equal(await page.evaluate(() => Module.loaderPage.exitCode), code);
      assert.deepEqual(errors, []);
      await page.close();
    });
  }

  test('at the warning only the cursor\'s cell is drawn again, once a blink', async () => {
    const { page, errors } = await open('');
    await page.waitForFunction(() => Module.loaderPage.presents > 0);
    const sinceMs = await page.evaluate(() => performance.now());
    await new Promise((resolve) => setTimeout(resolve, 1500));
    const { presents, width, height } = await page.evaluate(() => ({
      presents: Module.loaderPage.recentPresents, width: Module.loaderPage.canvas.width, height: Module.loaderPage.canvas.height,
    }));
    await page.close();
    const blinks = presents.filter(([atMs]) => atMs > sinceMs);
    // The cursor toggles every 8 of the VGA's 70.086 frames a second.
    const toggles = ((blinks.length ? blinks[blinks.length - 1][0] - sinceMs : 0) / 1000) * 70.086 / 8;
    assert.ok(blinks.length >= 5, `${blinks.length} pictures in 1.5 s of blinking`);
    assert.ok(blinks.length <= toggles + 2, `${blinks.length} pictures for ${toggles.toFixed(1)} toggles of the cursor`);
    // A 9 x 16 cell of the 720 x 400 text, scaled to the canvas, and a pixel of rounding each way.
    const cellWidth = Math.ceil((width * 9) / 720) + 2;
    const cellHeight = Math.ceil((height * 16) / 400) + 2;
    for (const [, w, h] of blinks) assert.ok(w <= cellWidth && h <= cellHeight, `a picture of ${w} x ${h} for a blink`);
    assert.deepEqual(errors, []);
  });

  test('Enter switches to the graphics: the warning\'s text goes', async () => {
    const { page, errors } = await open('');
    await page.waitForFunction(() => Module.loaderPage.presents > 0);
    const before = await canvasPixels(page);
    assert.ok(coloursOf(before).size > 1, 'the warning is on the canvas');
    await page.keyboard.press('Enter');
    // Mode 13h starts black: the text's grey is gone from the whole canvas.
    await untilWarningText(page, false, { polling: 'raf' });
    assert.equal(await page.evaluate(() => Module.loaderPage.exitCode), null);
    assert.deepEqual(errors, []);
    await page.close();
  });
});

describe('options in the URL', () => {
  // name | query | the native program's arguments for the same thing (null: the page's own refusal)
  const cases = [
    ['a malformed key script', 'keys=10:enter,5:space', ['--keys', '10:enter,5:space']],
    ['an unknown key', 'keys=0:nokey', ['--keys', '0:nokey']],
    ['a bad clock', 'clock=24:00:00.00', ['--clock', '24:00:00.00']],
    ['a value given to a flag', 'mute=no', ['--mute=no']],
    ['an option given twice', 'volume=5&volume=6', ['--volume=5', '--volume=6']],
    ['a file to write', 'trace=t', null],
    ['a start that is neither scene nor time', 'start=nowhere', ['--start', 'nowhere']],
    ['a start the run never gets to', 'keys=0:esc&start=pong', ['--keys', '0:esc', '--start', 'pong']],
  ];
  for (const [name, query, nativeArgs] of cases) {
    test(name, async () => {
      const { page } = await open(query);
      await page.waitForFunction(() => Module.loaderPage.exitCode !== null, { timeout: 10000 });
      const { exitCode, notice } = await page.evaluate(() => ({
        exitCode: Module.loaderPage.exitCode, notice: document.getElementById('notice-text').textContent,
      }));
      await page.close();
      assert.equal(exitCode, 2);
      if (nativeArgs) {
        const native = runNative(['--headless', ...nativeArgs]);
        assert.equal(native.code, 2);
        // The native message, naming the option as the address does.
        assert.equal(notice, native.stderr.trim().replace(/^loader: --/, ''));
      } else {
        assert.match(notice, /^not in the page: /);
      }
    });
  }

  test('a scripted run with a clock plays to its end', async () => {
    const { page, errors } = await open('keys=0:esc&clock=12:34:56.78&volume=50&mute');
    await page.waitForFunction(() => Module.loaderPage.exitCode !== null, { timeout: 10000 });
    assert.equal(await page.evaluate(() => Module.loaderPage.exitCode), 0);
    assert.match(await page.title(), /\[MUTED\]/);
    assert.deepEqual(errors, []);
    await page.close();
  });
});

describe('jumps', () => {
  // The program's lines on the console, and the errors that are not its lines.
  async function openWatched(query) {
    const { page, errors } = await open(query);
    const lines = [];
    page.on('console', (message) => lines.push(message.text()));
    return { page, lines, errors: () => errors.filter((e) => !e.startsWith('loader: ')) };
  }
  async function saidLine(page, lines, pattern) {
    for (let i = 0; i < 200 && !lines.some((l) => pattern.test(l)); i++) await new Promise((r) => setTimeout(r, 50));
    assert.ok(lines.some((l) => pattern.test(l)), `the page never logged ${pattern}: ${lines.join(' | ')}`);
  }

  test('start=breakout opens at the breakout, its first picture the breakout\'s; the jump keys go on from there', async () => {
    // The same run natively: Enter added at the warning, Space at the orbit's last stage.
    const native = runNative(['--headless', '--keys', '0:enter,32174:space', '--clock', '00:00:00.00', '--max-ms', '33000',
                              '--snap', '32944:b.png', '--snap', '10:w.png'], ['b.png', 'w.png']);
    const { page, lines, errors } = await openWatched('start=breakout&clock=00:00:00.00&scaling=nearest');
    await page.waitForFunction(() => Module.loaderPage.firstPicture, { timeout: 20000 });
    const first = await page.evaluate(() => {
      const picture = Module.loaderPage.firstPicture;
      let text = '';
      for (let i = 0; i < picture.data.length; i += 0x8000) text += String.fromCharCode.apply(null, picture.data.subarray(i, i + 0x8000));
      return [picture.width, picture.height, btoa(text)];
    });
    const shown = { width: first[0], height: first[1], data: Buffer.from(first[2], 'base64') };
    const [breakout, warning] = await decodePngs(page, [native.outputs['b.png'], native.outputs['w.png']]);
    // The ball and the paddle move from frame to frame: a few rows of text may differ, no more.
    const differing = (picture) => {
      const a = rowRuns(shown);
      const b = rowRuns(picture);
      let count = Math.abs(a.length - b.length);
      for (let i = 0; i < Math.min(a.length, b.length); i++) if (!a[i].equals(b[i])) count++;
      return count;
    };
    assert.ok(differing(breakout) <= 40, `${differing(breakout)} row runs differ from the native breakout's`);
    assert.ok(differing(warning) > 40, 'the warning would pass for the breakout');
    // Ctrl+Home: the warning again, waiting; Ctrl+PgDn: the snake, with Enter added at 0 ms.
    await page.keyboard.down('Control');
    await page.keyboard.press('Home');
    await page.keyboard.up('Control');
    await saidLine(page, lines, /^loader: Ctrl\+Home: the warning at 0 ms$/);
    await page.keyboard.down('Control');
    await page.keyboard.press('PageDown');
    await page.keyboard.up('Control');
    await saidLine(page, lines, /^loader: Ctrl\+PgDn: the snake at 0 ms$/);
    // The controls' button is the same key.
    await page.evaluate(() => document.getElementById('scene-next').click());
    await saidLine(page, lines, /^loader: Ctrl\+PgDn: the pong at 6410 ms$/);
    assert.equal(await page.evaluate(() => Module.loaderPage.exitCode), null);
    assert.deepEqual(errors(), []);
    await page.close();
  });
});

// Chromium's own throttling of a tab behind another, without the flags the other tests start it with.
describe('a page out of sight', () => {
  test('keeps the show\'s schedule: hidden 15 s in the pong, a 25 s run ends on time and in step', async (t) => {
    const maxMs = 25000;
    const hideAtMs = 4000;
    const hiddenMs = 15000;
    const native = runNative(['--headless', '--keys', '0:enter', '--max-ms', String(maxMs), '--trace', 't'], ['t']);
    const nativeDelayMs = new Map();
    for (const line of native.outputs.t.toString().split('\n')) {
      const fields = line.split(' ');
      if (fields[0] === 'delay') nativeDelayMs.set(Number(fields[1]), Number(fields[2]));
    }
    const { browser: throttled, close } = await launch({ ...view, throttled: true });
    try {
      const { page, errors } = await openPage(throttled, pagePath, `keys=0:enter&max-ms=${maxMs}`);
      await page.waitForFunction((ms) => performance.now() >= ms, { timeout: 20000, polling: 50 }, hideAtMs);
      const other = await throttled.newPage();
      await other.bringToFront();
      assert.equal(await page.evaluate(() => document.visibilityState), 'hidden');
      await new Promise((resolve) => setTimeout(resolve, hiddenMs));
      await page.bringToFront();
      const shownAtMs = await page.evaluate(() => performance.now());
      await page.waitForFunction(() => Module.loaderPage.exitCode !== null, { timeout: 30000, polling: 100 });
      const { exitCode, endedMs, pace } = await page.evaluate(() => Module.loaderPage);
      await page.close();
      await other.close();
      assert.deepEqual(errors.filter((e) => !/run stopped at \d+ ms \(max-ms\)/.test(e)), []);
      assert.equal(exitCode, 124);
      assert.ok(Math.abs(endedMs - maxMs) <= 500, `the run ended ${(endedMs / 1000).toFixed(2)} s after load`);
      // Seen again, the show is where its clock says: its Delays begin, against the native run's, as
      // they did before it was hidden (within a frame and a late wake-up), the hidden part made up.
      const lateness = ([n, ms]) => ms - nativeDelayMs.get(n);
      const before = pace.filter(([, ms]) => ms < hideAtMs).map(lateness);
      const after = pace.filter(([, ms]) => ms > shownAtMs + 500).map(lateness);
      t.diagnostic(`ended ${endedMs.toFixed(0)} ms after load; Delays late against the native run before ` +
                   `hiding ${before.map((ms) => ms.toFixed(1))} ms, after ${after.map((ms) => ms.toFixed(1))} ms`);
      assert.ok(before.length > 0 && after.length > 0, 'the pace was reported before and after');
      const lost = after.map((ms) => ms - before[before.length - 1]).filter((ms) => Math.abs(ms) > 50);
      assert.deepEqual(lost.slice(0, 5), [], 'ms the show lost, or ran ahead, while out of sight');
    } finally {
      await close();
    }
  });
});
