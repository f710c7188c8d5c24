// The options in the page's address: the ones the page takes, checked by name before the
// program sees them as its command line (which checks their values), help and version.
var loaderQuery = (function () {
  // The program takes the options into a buffer of this size (src/runtime/web/PageMain.cpp),
  // each as "--name=value" and a NUL.
  const limitBytes = 64 * 1024;

  // name | value | what it does
  const options = [
    ['keys', 'SCRIPT', 'scripted keys, MS:KEY,MS:KEY,... with MS ascending, in ms since the show started'],
    ['clock', 'HH:MM:SS.CC', 'the time of day at the start, which seeds the breakout (default: the local time)'],
    ['max-ms', 'N', 'end the show at its first wait at or after N ms'],
    ['start', 'WHERE', 'open at a scene (warning, snake, pong, gameover, orbit, credits, breakout) or a time in ms: ' +
                       'the show before it goes by unseen, with Enter and Space added where it waits for them'],
    ['scaling', 'MODE', 'how the picture is enlarged: sharp (the default), nearest or smooth'],
    ['scanlines', '', "dark gaps between the VGA's 400 lines, as on its monitor"],
    ['no-scanlines', '', 'no gaps between the lines (the default)'],
    ['mute', '', 'start muted (Ctrl+F8 or the Mute control switches)'],
    ['volume', 'N', 'the volume in percent, 0 to 100 (default 100)'],
    ['heap-bytes', 'N', "the memory DOS leaves for the program's heap (default 458752)"],
    ['no-config', '', 'taken for links made for the program: the page remembers no settings'],
    ['help', '', 'this list'],
    ['version', '', "the page's version"],
  ];
  // The program's options that a page cannot carry out, and why.
  const refused = {
    headless: 'the page always shows the show',
    trace: 'the page writes no files',
    wav: 'the page writes no files',
    dro: 'the page writes no files',
    snap: 'the page writes no files',
    record: 'the page writes no files',
    fullscreen: 'a page goes full screen only on a key or click (F11, Alt+Enter, a double click)',
    stats: 'the page has no statistics to print',
  };
  const names = options.map(function (option) { return option[0]; });

  const keysText = [
    'Up, Down         steer your paddle in the pong rounds',
    'Esc              at the warning: leave at once; any other key goes on',
    'any key          ends the orbiting dots (from their last stage on) and the breakout',
    'Ctrl+Pause       Ctrl-Break: ends the program, as DOS does',
    'Pause            freezes the show; the next key goes on (and is not passed on)',
    'F11, Alt+Enter   full screen, or a double click on the picture',
    'Ctrl+F5          download the picture: imageNNNN.png at 4:3 (960x720), imageNNNN-raw.png',
    'Ctrl+F6          start or stop a WAV of the sound, audioNNNN.wav',
    'Ctrl+F7          start or stop a video of the show with its sound, videoNNNN.webm',
    'Ctrl+F8          mute or unmute',
    'Ctrl+F9          end the show at once',
    'Ctrl+PgDn        the next scene (where the browser gives the page the key; the controls have it too)',
    'Ctrl+PgUp        back to this scene\'s start; within 2 s of it, to the scene before',
    'Ctrl+Home        back to the show\'s start',
    '',
    'On a touch screen a tap is a key. In the pong a finger held in the upper or lower half',
    'of the picture holds Up or Down; the strip of keys gives Esc, Enter, Space, Up and Down.',
    "Held keys repeat at the PC keyboard's rate (after 500 ms, 30 a second).",
  ].join('\n');

  function helpText() {
    const lines = [
      'aQO Loader ' + loaderVersion + ': a self-running DOS loader show on an emulated PC, in a web page.',
      '',
      "Options go in the page's address after a ?, joined by &; a flag has no value:",
      '  loader.html?keys=0:enter,33000:space,40000:a&clock=12:34:56.78&mute',
      '(in a value, write + as %2B and & as %26)',
      '',
    ];
    for (const option of options) {
      const usage = option[1] ? option[0] + '=' + option[1] : option[0];
      lines.push('  ' + usage.padEnd(19) + option[2]);
    }
    lines.push('', 'KEY names for keys: esc, enter, space, tab, backspace, up, down, left, right, f1 to f10,',
               'break, comma, or one printable character such as a, H or 7; names in any case.',
               '', 'Keys:', keysText.replace(/^(?=.)/gm, '  '));
    return lines.join('\n');
  }

  // How many single-letter edits turn a into b.
  function editDistance(a, b) {
    let row = [];
    for (let j = 0; j <= b.length; j++) row.push(j);
    for (let i = 1; i <= a.length; i++) {
      const next = [i];
      for (let j = 1; j <= b.length; j++) {
        next.push(Math.min(row[j] + 1, next[j - 1] + 1, row[j - 1] + (a[i - 1] === b[j - 1] ? 0 : 1)));
      }
      row = next;
    }
    return row[b.length];
  }

  // " (did you mean scanlines?)" for a near miss of one of the page's options, else nothing.
  function didYouMean(typed) {
    const word = typed.replace(/^-+/, '');
    let best = '';
    let bestDistance = 3;
    for (const name of names) {
      const distance = word.length >= 3 && name.startsWith(word) ? 1 : editDistance(word, name);
      if (distance < bestDistance) {
        bestDistance = distance;
        best = name;
      }
    }
    return best ? ' (did you mean ' + best + '?)' : '';
  }

  const shown = loaderMessages.shown;

  function firstOf(pattern, text) {
    const match = pattern.exec(text);
    return match ? loaderMessages.codePoint(match[0]) : '';
  }

  // What is wrong with one option of the address, or ''.
  function fault(name, value) {
    let c = firstOf(loaderMessages.controlPattern, name);
    if (c) return "an option's name holds a control character (" + c + "): '" + shown(name) + "'";
    c = firstOf(loaderMessages.bidiPattern, name);
    if (c) return "an option's name holds a character that reorders text (" + c + "): '" + shown(name) + "'";
    if (name === '') return 'an option has no name (=' + shown(value) + ')';
    if (Object.prototype.hasOwnProperty.call(refused, name)) return 'not in the page: ' + name + ': ' + refused[name];
    if (names.indexOf(name) < 0) return 'unknown option ' + shown(name) + didYouMean(name);
    c = firstOf(loaderMessages.controlPattern, value);
    if (c) return name + ': the value holds a control character (' + c + ')';
    c = firstOf(loaderMessages.bidiPattern, value);
    if (c) return name + ': the value holds a character that reorders text (' + c + ')';
    return '';
  }

  function utf8Bytes(text) { return new TextEncoder().encode(text).length; }

  // The address read: { args } for the program, or { error }, or { help } / { version }.
  function read(search) {
    const args = [];
    let bytes = 0;
    let asked = '';
    let error = '';
    // (No destructuring here: this emscripten's optimizer breaks it.)
    new URLSearchParams(search).forEach(function (value, name) {
      if (error || name.startsWith('test-')) return;
      error = fault(name, value);
      if (error) return;
      if ((name === 'help' || name === 'version') && !asked) asked = name;
      const arg = value === '' ? '--' + name : '--' + name + '=' + value;
      bytes += utf8Bytes(arg) + 1;
      if (bytes > limitBytes) {
        error = name + ': the options in the address take more than ' + limitBytes.toLocaleString('en') +
                ' bytes, more than the page takes';
        return;
      }
      args.push(arg);
    });
    if (error) return { error: error };
    if (asked === 'help') return { help: helpText() };
    if (asked === 'version') return { version: 'aQO Loader ' + loaderVersion + ', the show in a web page' };
    return { args: args };
  }

  return { read: read, keysText: keysText };
})();
