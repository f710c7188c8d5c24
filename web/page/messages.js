// What the page says, in its own words: the end of the show, a bad option in the address, a
// browser that cannot run the show, help and version, and the quiet line at the bottom.
var loaderMessages = (function () {
  const notice = document.getElementById('notice');
  const hint = document.getElementById('hint');

  // Characters that must not reach the page as they are: controls, and the ones that reorder
  // the text around them.
  const controlPattern = /[\u0000-\u001f\u007f-\u009f]/;
  const bidiPattern = /[\u061c\u200e\u200f\u202a-\u202e\u2066-\u2069]/;
  const unsafePattern = /[\u0000-\u001f\u007f-\u009f\u061c\u200e\u200f\u202a-\u202e\u2066-\u2069]/g;

  function codePoint(c) { return 'U+' + c.codePointAt(0).toString(16).toUpperCase().padStart(4, '0'); }

  // A name or value from the address as it can be shown: every unsafe character as its code
  // point, and no more than a line of it.
  function shown(text) {
    const longest = 60;
    const cut = text.length > longest ? text.slice(0, longest) + '\u2026' : text;
    return cut.replace(unsafePattern, function (c) { return '<' + codePoint(c) + '>'; });
  }

  function show(kind, lines, more) {
    notice.textContent = '';
    notice.className = kind;
    const text = document.createElement(kind === 'document' ? 'pre' : 'p');
    text.id = 'notice-text';
    text.textContent = lines;
    notice.appendChild(text);
    if (more) notice.appendChild(more);
    notice.hidden = false;
  }

  function helpLink(before) {
    const more = document.createElement('p');
    more.className = 'more';
    more.appendChild(document.createTextNode(before));
    const link = document.createElement('a');
    link.href = '?help';
    link.textContent = '?help';
    more.appendChild(link);
    return more;
  }

  // The program's messages name the command line's options; the page's options are in its address.
  function pageWords(message) {
    const withoutHelp = message.replace(/ \(see loader --help\)$/, '');
    // Only outside the quoted values the user typed.
    return withoutHelp.split(/('[^']*')/).map(function (part, i) {
      return i % 2 === 1 ? part : part.replace(/(^|[\s(])--([a-z][a-z-]*)/g, '$1$2');
    }).join('');
  }

  return {
    controlPattern: controlPattern,
    bidiPattern: bidiPattern,
    codePoint: codePoint,
    shown: shown,
    // A bad option in the address: nothing runs.
    badOption: function (message) {
      show('usage', pageWords(message), helpLink('The options this page takes: '));
    },
    // The show is over: code is the program's exit code, message what it said about a bad option;
    // startAgain, what the notice's button does (none: the show is starting again at once).
    ended: function (code, message, startAgain) {
      if (!startAgain) return;
      if (message) {
        show('usage', pageWords(message), helpLink('The options this page takes: '));
        return;
      }
      const why = {
        124: 'The show stopped at the time max-ms gave.',
        203: 'The show could not start: DOS left too little memory for its off-screen buffer (heap-bytes under 64000).',
        255: 'The show was stopped (Ctrl-Break or Ctrl+F9).',
      };
      const again = document.createElement('button');
      again.id = 'again';
      again.type = 'button';
      again.textContent = 'Start again';
      again.addEventListener('click', startAgain);
      show('ended', why[code] || 'The show has ended.', again);
    },
    // The notice goes as the show starts again.
    again: function () {
      notice.hidden = true;
      notice.textContent = '';
    },
    // The show cannot run in this browser, or the program did not start.
    failed: function (message) { show('failed', message); },
    document: function (text) { show('document', text); },
    // The quiet line at the bottom; the picture makes room for it.
    line: function (text) {
      hint.textContent = text || '';
      hint.hidden = !text;
      document.body.classList.toggle('sound-line', !!text);
    },
    lineText: function () { return hint.hidden ? '' : hint.textContent; },
  };
})();
