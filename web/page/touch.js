// Touch: a finger on the picture is a key held while it stays, Up in the picture's upper half and
// Down in its lower half, so a tap goes on from the warning and ends the orbiting dots and the
// breakout, and a finger held steers the pong's paddle as the keys would. On a touch screen a
// strip of keys sits in the room the picture leaves, or over its edge when there is none.
var loaderTouch = (function () {
  // The 4:3 picture as the program draws it on the canvas, in CSS pixels.
  function picture(canvas) {
    const box = canvas.getBoundingClientRect();
    const width = Math.min(box.width, (box.height * 4) / 3);
    const height = (width * 3) / 4;
    return { left: box.left + (box.width - width) / 2, top: box.top + (box.height - height) / 2, width: width, height: height };
  }

  function touchScreen() {
    return navigator.maxTouchPoints > 0 || (window.matchMedia && window.matchMedia('(pointer: coarse)').matches);
  }

  function followFingers(page, canvas) {
    const held = new Map();  // pointerId: the key its finger holds
    function keyAt(y) {
      const p = picture(canvas);
      return y < p.top + p.height / 2 ? 'ArrowUp' : 'ArrowDown';
    }
    function hold(e) {
      const code = keyAt(e.clientY);
      const before = held.get(e.pointerId);
      if (before === code) return;
      if (before) page.release(before);
      held.set(e.pointerId, code);
      page.press(code);
    }
    function lift(e) {
      const code = held.get(e.pointerId);
      if (!code) return;
      held.delete(e.pointerId);
      page.release(code);
    }
    canvas.addEventListener('pointerdown', function (e) {
      if (e.pointerType === 'mouse') return;
      e.preventDefault();
      canvas.setPointerCapture(e.pointerId);
      hold(e);
    });
    canvas.addEventListener('pointermove', function (e) { if (held.has(e.pointerId)) hold(e); });
    canvas.addEventListener('pointerup', lift);
    canvas.addEventListener('pointercancel', lift);
    // No mouse events, double clicks or zooming made up from the touches.
    canvas.addEventListener('touchstart', function (e) { e.preventDefault(); }, { passive: false });
  }

  function placeStrip(strip, canvas) {
    const p = picture(canvas);
    const gap = 8;
    strip.hidden = false;
    strip.classList.remove('column');
    strip.style.left = strip.style.top = strip.style.right = strip.style.bottom = strip.style.transform = '';
    const wide = strip.getBoundingClientRect();
    const below = window.innerHeight - (p.top + p.height);
    if (below >= wide.height + 2 * gap) {
      strip.style.left = '50%';
      strip.style.transform = 'translateX(-50%)';
      strip.style.top = p.top + p.height + gap + 'px';
      return;
    }
    strip.classList.add('column');
    const tall = strip.getBoundingClientRect();
    const beside = window.innerWidth - (p.left + p.width);
    strip.style.top = '50%';
    strip.style.transform = 'translateY(-50%)';
    // Beside the picture when there is room, else over its right edge: never over its middle.
    strip.style.right = (beside >= tall.width + 2 * gap ? (beside - tall.width) / 2 : gap) + 'px';
  }

  function keyStrip(page, canvas) {
    const strip = document.getElementById('strip');
    function place() { placeStrip(strip, canvas); }
    window.addEventListener('resize', place);
    place();
    for (const button of strip.querySelectorAll('button')) {
      const code = button.dataset.code;
      let down = false;
      function up() {
        if (!down) return;
        down = false;
        button.classList.remove('held');
        page.release(code);
      }
      button.addEventListener('pointerdown', function (e) {
        e.preventDefault();
        button.setPointerCapture(e.pointerId);
        if (down) return;
        down = true;
        button.classList.add('held');
        page.press(code);
      });
      button.addEventListener('pointerup', up);
      button.addEventListener('pointercancel', up);
      button.addEventListener('contextmenu', function (e) { e.preventDefault(); });
    }
    return strip;
  }

  return {
    start: function (page) {
      followFingers(page, page.canvas);
      if (touchScreen()) page.strip = keyStrip(page, page.canvas);
    },
    picture: picture,
  };
})();
