// Which keys are the show's and which stay the browser's. The show gets the keys a PC keyboard
// has (src/runtime/web/PageKeys.cpp reads them); the browser keeps its own shortcuts for
// reloading, zooming, tabs, finding, the address bar and its developer tools, and every key
// no PC has.
var loaderKeys = (function () {
  const pcCodes = new Set([
    'Escape', 'Minus', 'Equal', 'Backspace', 'Tab', 'BracketLeft', 'BracketRight', 'Enter', 'Semicolon',
    'Quote', 'Backquote', 'Backslash', 'Comma', 'Period', 'Slash', 'Space', 'Home', 'PageUp', 'End',
    'PageDown', 'Insert', 'Delete', 'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'NumpadDivide',
    'NumpadMultiply', 'NumpadSubtract', 'NumpadAdd', 'NumpadEnter', 'NumpadDecimal', 'ShiftLeft',
    'ShiftRight', 'ControlLeft', 'ControlRight', 'AltLeft', 'AltRight', 'AltGraph', 'MetaLeft',
    'MetaRight', 'CapsLock', 'NumLock', 'ScrollLock', 'Pause', 'Cancel',
  ]);
  function isPcCode(code) {
    return pcCodes.has(code) || /^(Key[A-Z]|Digit[0-9]|Numpad[0-9]|F[1-9]|F1[0-2])$/.test(code);
  }

  // With Ctrl: reload, zoom, new and closed tabs and windows, switching tabs, find, the address
  // bar, the page's source. Ctrl+PgUp and Ctrl+PgDn are the show's jumps where the browser hands
  // them to the page (it keeps them for its tabs where it does not).
  const ctrlCodes = new Set([
    'KeyR', 'Equal', 'Minus', 'Digit0', 'NumpadAdd', 'NumpadSubtract', 'Numpad0', 'KeyT', 'KeyN', 'KeyW',
    'F4', 'Tab', 'KeyF', 'KeyG', 'KeyL', 'KeyK', 'KeyU',
  ]);
  // Alone or with Shift: reload, find again, the address bar, the developer tools.
  const plainCodes = new Set(['F5', 'F3', 'F6', 'F12']);

  function browserKeeps(e) {
    const code = e.code;
    if (e.metaKey) return true;
    if (e.ctrlKey && !e.altKey) {
      if (ctrlCodes.has(code) || /^Digit[1-9]$/.test(code)) return true;
      // Ctrl+Shift and a letter: the developer tools, reopening a tab or window.
      if (e.shiftKey && /^Key[A-Z]$/.test(code)) return true;
    }
    if (e.altKey && !e.ctrlKey && (code === 'KeyD' || code === 'F4')) return true;
    if (!e.ctrlKey && !e.altKey && plainCodes.has(code)) return true;
    return !isPcCode(code);
  }

  return { browserKeeps: browserKeeps };
})();
