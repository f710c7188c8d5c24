// What the page says and which keys it leaves to the browser: help and version, each fault of
// the address, each start that cannot happen, the silent show, the icon and title, the keys.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { gzipSync } from 'node:zlib';
import { after, before, describe, test } from 'node:test';

import { launch, openPage, untilWarningText, warningTextShown } from './browser.mjs';

const pagePath = process.env.LOADER_PAGE || new URL('../../build-web/loader.html', import.meta.url).pathname;

let browser;
let closeBrowser;
before(async () => ({ browser, close: closeBrowser } = await launch({ width: 720, height: 540 })));
after(async () => closeBrowser && closeBrowser());

// The notice the page shows, once it shows one: its text, and whether it can be seen.
async function noticeOf(query, prepare = null) {
  const { page, errors } = await openPage(browser, pagePath, query, prepare);
  await page.waitForFunction(() => !document.getElementById('notice').hidden, { timeout: 20000 });
  const notice = await page.evaluate(() => {
    const box = document.getElementById('notice');
    const rect = box.getBoundingClientRect();
    return {
      text: document.getElementById('notice-text').textContent,
      visible: rect.width > 0 && rect.height > 0 && getComputedStyle(box).visibility === 'visible',
      cursor: getComputedStyle(box).cursor,
      exitCode: Module.loaderPage.exitCode,
    };
  });
  await page.close();
  return { ...notice, errors };
}

describe('the page speaks for itself', () => {
  test('?help lists the options as the address takes them, and the keys', async () => {
    const { text, visible, exitCode } = await noticeOf('help');
    assert.ok(visible);
    assert.equal(exitCode, 0);
    for (const part of ['keys=SCRIPT', 'clock=HH:MM:SS.CC', 'volume=N', 'mute', 'Up, Down', 'Ctrl+F8', 'Pause', 'tap']) {
      assert.ok(text.includes(part), `the help names ${part}`);
    }
    assert.ok(!text.includes('--'), 'no command-line options in the help');
    for (const refused of ['trace', 'wav=', 'record', 'headless']) assert.ok(!text.includes(refused), `no ${refused} in the help`);
  });

  test('?version gives the version', async () => {
    const { text, exitCode } = await noticeOf('version');
    assert.match(text, /^aQO Loader \d+\.\d+\.\d+/);
    assert.equal(exitCode, 0);
  });

  // name | what the browser lacks, taken away before the page loads | what the page says
  const failures = [
    ['no WebAssembly', () => { delete window.WebAssembly; }, /no WebAssembly/],
    ['no DecompressionStream', () => { delete window.DecompressionStream; }, /no DecompressionStream/],
    ['the program refused', () => {
      WebAssembly.instantiate = () => Promise.reject(new Error('refused by the test'));
    }, /could not start: .*refused by the test/],
  ];
  for (const [name, takeAway, says] of failures) {
    test(`a start that cannot happen says why: ${name}`, async () => {
      const { text, visible, cursor, exitCode, errors } =
        await noticeOf('', (page) => page.evaluateOnNewDocument(takeAway));
      assert.match(text, says);
      assert.ok(visible);
      assert.equal(cursor, 'default', 'the pointer shows over the message');
      assert.equal(exitCode, 1);
      assert.deepEqual(errors, []);
    });
  }

  test('with scripts switched off the page says it needs them', async () => {
    const { page } = await openPage(browser, pagePath, '', (p) => p.setJavaScriptEnabled(false));
    const shown = await page.evaluate(() => {
      const text = document.getElementById('noscript');
      return text ? { text: text.innerText, height: text.getBoundingClientRect().height } : null;
    });
    await page.close();
    assert.ok(shown && shown.height > 0, 'the text is shown');
    assert.match(shown.text, /needs JavaScript/);
  });

  test('without AudioWorklet the show runs silent, and says so in a line clear of the picture', async () => {
    const { page, errors } = await openPage(browser, pagePath, 'keys=0:enter', (p) =>
      p.evaluateOnNewDocument(() => { delete window.AudioWorkletNode; }));
    await page.waitForFunction(() => !document.getElementById('hint').hidden, { timeout: 20000 });
    const { line, lineTop, pictureBottom, exitCode } = await page.evaluate(() => {
      const canvas = Module.loaderPage.canvas.getBoundingClientRect();
      const width = Math.min(canvas.width, (canvas.height * 4) / 3);
      return {
        line: document.getElementById('hint').textContent,
        lineTop: document.getElementById('hint').getBoundingClientRect().top,
        pictureBottom: canvas.top + (canvas.height + (width * 3) / 4) / 2,
        exitCode: Module.loaderPage.exitCode,
      };
    });
    await page.close();
    assert.match(line, /without sound/);
    assert.ok(lineTop >= pictureBottom, `the line at ${lineTop} px, the picture down to ${pictureBottom} px`);
    assert.equal(exitCode, null, 'the show goes on');
    assert.deepEqual(errors, []);
  });

  test('the page has the logo as its icon in itself, and a title that names the show', async () => {
    const requests = [];
    const { page, errors } = await openPage(browser, pagePath, 'keys=0:esc', (p) => {
      p.on('request', (request) => requests.push(request.url()));
    });
    await page.waitForFunction(() => Module.loaderPage.exitCode !== null, { timeout: 20000 });
    const icon = await page.evaluate(async () => {
      const link = document.querySelector('link[rel="icon"]');
      const image = new Image();
      image.src = link.href;
      await image.decode();
      return { href: link.href.slice(0, 22), width: image.width, height: image.height };
    });
    const title = await page.title();
    await page.close();
    assert.deepEqual(icon, { href: 'data:image/png;base64,', width: 32, height: 32 });
    assert.match(title, /aQO Loader/);
    assert.deepEqual(requests.filter((url) => !url.startsWith('file:') && !url.startsWith('data:')), []);
    assert.deepEqual(errors, []);
  });

  test('the page stays under 400 KB gzipped', () => {
    const gzipped = gzipSync(readFileSync(pagePath), { level: 9 }).length;
    assert.ok(gzipped < 400 * 1000, `${gzipped} bytes gzipped`);
  });
});

describe('the page\'s own controls', () => {
  test('they come with the pointer and go without it; mute, pause and the keys work from them', async () => {
    const { page, errors } = await openPage(browser, pagePath, '');
    await page.waitForFunction(() => Module.loaderPage.presents > 0);
    const state = () => page.evaluate(() => ({
      away: document.getElementById('controls').classList.contains('away'),
      cursor: getComputedStyle(Module.loaderPage.canvas).cursor,
      strip: document.getElementById('strip').hidden,
      title: document.title,
      pause: document.getElementById('pause').textContent,
      keys: document.getElementById('keys-list').hidden ? '' : document.getElementById('keys-list').textContent,
    }));
    assert.deepEqual(await state().then(({ away, cursor, strip }) => ({ away, cursor, strip })),
                     { away: true, cursor: 'none', strip: true }, 'no key strip without a touch screen');
    await page.mouse.move(200, 200);
    await page.mouse.move(210, 205);
    assert.equal((await state()).away, false);
    assert.equal((await state()).cursor, 'auto');
    await page.click('#mute');
    assert.match((await state()).title, /\[MUTED\]/);
    await page.click('#pause');
    await page.waitForFunction(() => /\[PAUSED\]/.test(document.title), { timeout: 5000 });
    assert.equal((await state()).pause, 'Go on');
    await page.click('#pause');
    await page.waitForFunction(() => !/\[PAUSED\]/.test(document.title), { timeout: 5000 });
    await page.click('#keys');
    assert.match((await state()).keys, /Ctrl\+F8 +mute or unmute/);
    await page.click('#keys-list');
    // Left alone, the controls and the pointer go again.
    await page.mouse.move(300, 300);
    await page.waitForFunction(() => document.getElementById('controls').classList.contains('away') &&
                               getComputedStyle(Module.loaderPage.canvas).cursor === 'none', { timeout: 10000 });
    assert.ok(await warningTextShown(page), 'the warning waits still: no control gave the show a key');
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('Start again, while the show runs and once it has ended, starts it from the warning without a reload', async () => {
    const { page, errors } = await openPage(browser, pagePath, '');
    await page.waitForFunction(() => Module.loaderPage.presents > 0);
    await page.evaluate(() => { window.loadedOnce = true; });
    const warningShown = () => untilWarningText(page, true);
    await page.keyboard.press('Enter');
    await untilWarningText(page, false);
    await page.mouse.move(200, 200);
    await page.mouse.move(210, 205);
    await page.click('#start-again');
    await page.waitForFunction(() => Module.loaderPage.runs === 2, { timeout: 10000 });
    await warningShown();
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => Module.loaderPage.exitCode !== null, { timeout: 10000 });
    assert.equal(await page.evaluate(() => Module.loaderPage.exitCode), 0);
    await page.click('#again');
    await page.waitForFunction(() => Module.loaderPage.runs === 3, { timeout: 10000 });
    await warningShown();
    const state = await page.evaluate(() => ({
      exitCode: Module.loaderPage.exitCode, notice: document.getElementById('notice').hidden, loadedOnce: window.loadedOnce,
    }));
    await page.close();
    assert.deepEqual(state, { exitCode: null, notice: true, loadedOnce: true });
    assert.deepEqual(errors, []);
  });
});

describe('faults in the address', () => {
  // The options after --keys=0:enter and --heap-bytes= take the rest of the 65,536 bytes with
  // the heap's digits (each option as "--name=value" and a NUL).
  const heapDigits = 65536 - '--keys=0:enter'.length - 1 - '--heap-bytes='.length - 1;
  const heapAtLimit = '0'.repeat(heapDigits - 4) + '1000';

  // name | query | the message, or the exit code the run ends with
  const cases = [
    ['an unknown option is not matched to one the page refuses', 'foo=1', 'unknown option foo'],
    ['a near miss of a page option', 'kyes=0:enter', 'unknown option kyes (did you mean keys?)'],
    ['a prefix of a page option', 'scanl', 'unknown option scanl (did you mean scanlines?)'],
    ['a near miss of an option the page refuses', 'tarce=t', 'unknown option tarce'],
    ['an option the page refuses', 'wav=w.wav', 'not in the page: wav: the page writes no files'],
    ['a NUL in a value', 'keys=0:enter%00--mute', 'keys: the value holds a control character (U+0000)'],
    ['a line feed in a value', 'clock=12:00:00.00%0A', 'clock: the value holds a control character (U+000A)'],
    ['a control character in a name', 'ke%01ys=0:enter', "an option's name holds a control character (U+0001): 'ke<U+0001>ys'"],
    ['a bidi control in a name', 'mu%E2%80%AEte',
     "an option's name holds a character that reorders text (U+202E): 'mu<U+202E>te'"],
    ['a bidi isolate in a value', 'keys=0:%E2%81%A6a', 'keys: the value holds a character that reorders text (U+2066)'],
    ['an option without a name', '=5', 'an option has no name (=5)'],
    ['options one byte over the limit', `keys=0:enter&heap-bytes=0${heapAtLimit}`,
     'heap-bytes: the options in the address take more than 65,536 bytes, more than the page takes'],
    ['options at the limit reach the program whole', `keys=0:enter&heap-bytes=${heapAtLimit}`, 203],
  ];
  for (const [name, query, expected] of cases) {
    test(name, async () => {
      const { text, exitCode } = await noticeOf(query);
      if (typeof expected === 'number') {
        assert.equal(exitCode, expected, text);
      } else {
        assert.equal(text, expected);
        assert.equal(exitCode, 2);
      }
    });
  }
});

describe('keys that stay the browser\'s', () => {
  // What the page did with a key pressed on it: whether it kept the browser from acting on it.
  async function prevented(page, chords) {
    return page.evaluate((list) => list.map(([code, key, modifiers]) => {
      const event = new KeyboardEvent('keydown', {
        code, key, cancelable: true, bubbles: true,
        ctrlKey: modifiers.includes('ctrl'), shiftKey: modifiers.includes('shift'), altKey: modifiers.includes('alt'),
      });
      return !window.dispatchEvent(event);
    }), chords);
  }

  // code | key | modifiers | whether the show takes it from the browser
  const keys = [
    ['F5', 'F5', [], false],
    ['KeyR', 'r', ['ctrl'], false],
    ['KeyR', 'R', ['ctrl', 'shift'], false],
    ['Equal', '=', ['ctrl'], false],
    ['Equal', '+', ['ctrl', 'shift'], false],
    ['Minus', '-', ['ctrl'], false],
    ['Digit0', '0', ['ctrl'], false],
    ['NumpadAdd', '+', ['ctrl'], false],
    ['KeyT', 't', ['ctrl'], false],
    ['KeyW', 'w', ['ctrl'], false],
    ['KeyF', 'f', ['ctrl'], false],
    ['KeyL', 'l', ['ctrl'], false],
    ['KeyD', 'd', ['alt'], false],
    ['F6', 'F6', [], false],
    ['F12', 'F12', [], false],
    ['KeyI', 'I', ['ctrl', 'shift'], false],
    ['ContextMenu', 'ContextMenu', [], false],
    ['Enter', 'Enter', [], true],
    ['ArrowUp', 'ArrowUp', [], true],
    ['Space', ' ', [], true],
    ['KeyA', 'a', [], true],
    ['KeyA', 'a', ['ctrl'], true],
    ['F1', 'F1', [], true],
    ['Tab', 'Tab', [], true],
    ['Backspace', 'Backspace', [], true],
  ];

  test('the browser keeps its shortcuts; the show gets the PC keyboard\'s keys', async () => {
    const { page, errors } = await openPage(browser, pagePath, '');
    await page.waitForFunction(() => Module.loaderPage.presents > 0);
    const found = await prevented(page, keys.map(([code, key, modifiers]) => [code, key, modifiers]));
    await page.close();
    const wrong = keys.filter((k, i) => found[i] !== k[3]).map(([code, , modifiers, taken]) =>
      `${[...modifiers, code].join('+')} ${taken ? 'not taken by the show' : 'taken from the browser'}`);
    assert.deepEqual(wrong, []);
    assert.deepEqual(errors, []);
  });

  test('once the show has ended every key is the browser\'s', async () => {
    const { page, errors } = await openPage(browser, pagePath, 'keys=0:esc');
    await page.waitForFunction(() => Module.loaderPage.exitCode !== null, { timeout: 20000 });
    assert.deepEqual(await prevented(page, [['Enter', 'Enter', []], ['F11', 'F11', []], ['F8', 'F8', ['ctrl']]]),
                     [false, false, false]);
    await page.close();
    assert.deepEqual(errors, []);
  });
});
