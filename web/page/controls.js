// The page's own controls: mute and volume, pause, starting again, full screen and the list of keys. They show on
// pointer motion or a tap and go again after a while without either, as the window's pointer
// does (at once in full screen); the pointer hides with them over the picture.
var loaderControls = (function () {
  const idleMs = 2000;
  const touchIdleMs = 4000;

  return {
    start: function (page) {
      const bar = document.getElementById('controls');
      const mute = document.getElementById('mute');
      const volume = document.getElementById('volume');
      const pause = document.getElementById('pause');
      const again = document.getElementById('start-again');
      const back = document.getElementById('scene-back');
      const next = document.getElementById('scene-next');
      const fullscreen = document.getElementById('fullscreen');
      const keys = document.getElementById('keys');
      const list = document.getElementById('keys-list');
      list.querySelector('pre').textContent = loaderQuery.keysText;
      bar.hidden = false;
      let timer = 0;
      let hovered = false;

      function showState() {
        mute.textContent = page.muted ? 'Unmute' : 'Mute';
        volume.value = String(Math.round(page.volume() * 100));
        pause.textContent = page.paused ? 'Go on' : 'Pause';
        fullscreen.textContent = document.fullscreenElement ? 'Window' : 'Full screen';
      }
      function hide() {
        if (hovered || !list.hidden) return;
        bar.classList.add('away');
        document.body.classList.add('idle');
      }
      function wake(ms) {
        if (page.exitCode !== null) return;
        showState();
        bar.classList.remove('away');
        document.body.classList.remove('idle');
        clearTimeout(timer);
        timer = setTimeout(hide, ms);
      }
      page.onState = showState;
      document.addEventListener('pointermove', function (e) { if (e.pointerType === 'mouse') wake(idleMs); });
      document.addEventListener('pointerdown', function (e) { wake(e.pointerType === 'mouse' ? idleMs : touchIdleMs); });
      bar.addEventListener('pointerenter', function () { hovered = true; });
      bar.addEventListener('pointerleave', function () { hovered = false; });
      document.addEventListener('fullscreenchange', function () {
        showState();
        if (document.fullscreenElement) {
          clearTimeout(timer);
          hovered = false;
          hide();
        }
      });
      // The controls take no focus, so the keys stay the show's.
      for (const control of [mute, volume, pause, again, back, next, fullscreen, keys]) {
        control.addEventListener('mousedown', function (e) { if (control !== volume) e.preventDefault(); });
      }
      mute.addEventListener('click', function () { page.toggleMute(); });
      volume.addEventListener('input', function () { page.setVolume(Number(volume.value) / 100); });
      volume.addEventListener('change', function () { volume.blur(); });
      // The PC's Pause key: pressed again, it is the key that goes on.
      pause.addEventListener('click', function () {
        page.press('Pause');
        page.release('Pause');
      });
      again.addEventListener('click', function () { page.startAgain(); });
      // The jump keys, which a browser may keep for its tabs.
      back.addEventListener('click', function () { page.jump('PageUp'); });
      next.addEventListener('click', function () { page.jump('PageDown'); });
      fullscreen.addEventListener('click', function () { page.toggleFullscreen(); });
      keys.addEventListener('click', function () {
        list.hidden = !list.hidden;
        if (list.hidden) wake(idleMs);
      });
      list.addEventListener('click', function () {
        list.hidden = true;
        wake(idleMs);
      });
      page.endControls = function () {
        clearTimeout(timer);
        bar.hidden = true;
        list.hidden = true;
        document.body.classList.remove('idle');
      };
      page.restartControls = function () {
        bar.hidden = false;
        hide();
      };
      document.body.classList.add('idle');
    },
  };
})();
