// The page around the program: the canvas, the keyboard, full screen, the sound's worklet and
// the captures. The program asks for what it needs through library.js; nothing here calls into
// it but its main, once it has returned, to start the show again, so nothing can reach it before
// it has started.
(function () {
  const page = {
    events: [],
    presents: 0,
    pictures: 0,  // each of one or more rectangles put at one wake of the program
    recentPresents: [],  // [performance.now(), w, h] of the last 64 pictures
    firstPictureMs: 0,
    exitCode: null,
    audioStats: null,
    muted: false,
    paused: false,
    pace: [],
    jumps: [],  // ms from each jump key to its first picture
    jumpAskedMs: 0,
    runs: 1,
    again: false,
  };
  Module.loaderPage = page;
  const query = new URLSearchParams(location.search);
  // Faults a test plants to see that it notices them.
  const fault = query.get('test-fault') || '';

  const canvas = document.getElementById('screen');
  page.canvas = canvas;
  const context = canvas.getContext('2d', { alpha: false, desynchronized: true });

  // The program sleeps until the moment it asks for and is woken then, or at an input event if
  // it asked for that; what it does on waking is its own affair. A timer set from a message is
  // not nested, so browsers do not stretch it to 4 ms.
  let sleeper = null;
  const channel = new MessageChannel();
  function wake() {
    const s = sleeper;
    sleeper = null;
    clearTimeout(s.timer);
    s.wakeUp();
  }
  channel.port1.onmessage = function () {
    if (!sleeper) return;
    const left = sleeper.deadline - performance.now();
    if (left <= 0 || sleeper.woken) return wake();
    sleeper.timer = setTimeout(wake, Math.ceil(left));
  };
  page.sleepUntil = function (deadline, wakeOnInput, wakeUp) {
    sleeper = { deadline: deadline, wakeOnInput: wakeOnInput, wakeUp: wakeUp, timer: 0, woken: false };
    channel.port2.postMessage(0);
  };
  function push(event) {
    page.events.push(event);
    if (sleeper && sleeper.wakeOnInput && !sleeper.woken) {
      sleeper.woken = true;
      clearTimeout(sleeper.timer);
      channel.port2.postMessage(0);
    }
  }

  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const width = Math.max(1, Math.round(canvas.clientWidth * ratio));
    const height = Math.max(1, Math.round(canvas.clientHeight * ratio));
    if (width === canvas.width && height === canvas.height) return;
    canvas.width = width;
    canvas.height = height;
    push({ type: 4 });
  }
  window.addEventListener('resize', fit);
  new ResizeObserver(fit).observe(canvas);
  fit();

  let image = null;
  let pictureOpen = false;
  page.present = function (heap, address, width, height, x, y, w, h) {
    if (fault === 'red-blue') {
      const swapped = new ImageData(width, height);
      swapped.data.set(heap.subarray(address, address + width * height * 4));
      for (let i = 0; i < swapped.data.length; i += 4) {
        const red = swapped.data[i];
        swapped.data[i] = swapped.data[i + 2];
        swapped.data[i + 2] = red;
      }
      context.putImageData(swapped, 0, 0, x, y, w, h);
    } else {
      if (!image || image.data.buffer !== heap.buffer || image.data.byteOffset !== address ||
          image.width !== width || image.height !== height) {
        image = new ImageData(new Uint8ClampedArray(heap.buffer, address, width * height * 4), width, height);
      }
      context.putImageData(image, 0, 0, x, y, w, h);
    }
    page.presents++;
    if (!pictureOpen) {
      page.pictures++;
      pictureOpen = true;
      queueMicrotask(function () { pictureOpen = false; });
    }
    page.recentPresents.push([performance.now(), w, h]);
    if (page.recentPresents.length > 64) page.recentPresents.shift();
    if (!page.firstPictureMs) {
      page.firstPictureMs = performance.now();
      // What the page showed first, for its tests: with start, the scene's first picture.
      page.firstPicture = context.getImageData(0, 0, canvas.width, canvas.height);
    }
  };

  const baseTitle = document.title;
  function showTitle() {
    let title = baseTitle;
    if (page.paused) title += ' [PAUSED]';
    if (page.muted) title += ' [MUTED]';
    if (loaderCaptures.recording()) title += ' [REC]';
    document.title = title;
    if (page.onState) page.onState();
  }
  page.showState = function (paused) {
    page.paused = paused;
    showTitle();
  };

  page.toggleFullscreen = toggleFullscreen;
  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(function () {});
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen().catch(function () {});
    }
  }

  // The sound: the chip runs in an audio worklet at its own rate; the program stamps each
  // register write with the sample it belongs to.
  const rateHz = 49716;
  const audio = { context: null, node: null, gain: null, queued: [], volume: 1, leadMs: 0, settled: false, lastStamp: null };
  function decode(base64) {
    const text = atob(base64);
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
    return bytes.buffer;
  }
  // The page's wasm modules are in it gzipped.
  function unpacked(base64) {
    const stream = new Blob([decode(base64)]).stream().pipeThrough(new DecompressionStream('gzip'));
    return new Response(stream).arrayBuffer();
  }
  let silent = false;
  function showHint() {
    const running = audio.context && audio.context.state === 'running';
    if (silent) return;
    const waiting = !running && audio.context && page.exitCode === null;
    loaderMessages.line(waiting ? 'The sound starts with the first key, click or tap.' : '');
  }
  page.audioSetup = function (muted, volumePercent) {
    page.muted = muted;
    audio.volume = volumePercent / 100;
    showTitle();
    if (typeof AudioWorkletNode === 'undefined') {
      silent = true;
      loaderMessages.line('This browser gives the page no AudioWorklet (a page on plain http gets none): the show runs without sound.');
    }
  };
  // The output starts with the show's first register write: until then (the warning, the
  // snake, the pong) the page costs no sound processing.
  function startAudio() {
    if (audio.context || silent) return;
    const ctx = new AudioContext({ sampleRate: rateHz, latencyHint: 'interactive' });
    audio.context = ctx;
    ctx.onstatechange = showHint;
    showHint();
    // A worklet's module from a data: URL loads from disk and from a server alike.
    const module = ctx.audioWorklet.addModule('data:text/javascript;base64,' + btoa(loaderWorkletSource));
    audio.ready = Promise.all([unpacked(loaderChipWasmGzip), module]).then(function ([chip]) {
      const node = new AudioWorkletNode(ctx, 'loader-chip', {
        numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [1],
        processorOptions: { chip: chip },
      });
      audio.gain = new GainNode(ctx, { gain: page.muted ? 0 : audio.volume });
      node.connect(audio.gain).connect(ctx.destination);
      node.port.onmessage = function (event) {
        if (event.data.sound) return loaderCaptures.addSound(event.data.sound, event.data.last);
        page.audioStats = event.data;
      };
      audio.node = node;
      for (const batch of audio.queued) node.port.postMessage(batch);
      audio.queued = [];
    });
  }
  page.audioClock = function () {
    const ctx = audio.context;
    if (!audio.node || ctx.state !== 'running') return null;
    const stamp = ctx.getOutputTimestamp();
    if (!stamp.performanceTime || !stamp.contextTime) return null;
    if (!audio.settled) {
      // The output's first report can be 10-15 ms off the ones after it (it is made as the output
      // starts, before it keeps its pace): its clock counts once two reports agree.
      const last = audio.lastStamp;
      if (last && stamp.contextTime === last.contextTime) return null;
      audio.lastStamp = stamp;
      if (!last) return null;
      const movedMs = (stamp.performanceTime - last.performanceTime) - (stamp.contextTime - last.contextTime) * 1000;
      if (Math.abs(movedMs) > 2) return null;
      audio.settled = true;
    }
    if (!audio.leadMs) {
      // From a write to its sample being heard: the output's own delay and a margin for the
      // program's batches (a pump every 8 ms) and their message, fixed from now on.
      const pipelineMs = Math.max((ctx.currentTime - stamp.contextTime) * 1000,
                                  ((ctx.baseLatency || 0) + (ctx.outputLatency || 0)) * 1000);
      audio.leadMs = pipelineMs + 30;
    }
    return { sample: stamp.contextTime * rateHz, timeMs: stamp.performanceTime };
  };
  // A jump: the worklet drops what it was handed and not yet played, and its chip starts again.
  page.audioRestart = function () {
    audio.queued = [];
    if (audio.node) audio.node.port.postMessage({ restart: true });
  };
  page.audioLeadMs = function () { return audio.leadMs; };
  page.writesMade = 0;
  page.audioPost = function (batch) {
    page.writesMade += batch.length / 2;
    if (fault === 'drop-writes') return;
    startAudio();
    if (audio.node) {
      audio.node.port.postMessage(batch);
    } else if (audio.context) {
      audio.queued.push(batch);
    }
  };
  function toggleMute() {
    page.muted = !page.muted;
    if (audio.gain) audio.gain.gain.value = page.muted ? 0 : audio.volume;
    showTitle();
  }
  page.toggleMute = toggleMute;
  page.volume = function () { return audio.volume; };
  page.setVolume = function (volume) {
    audio.volume = volume;
    if (audio.gain && !page.muted) audio.gain.gain.value = volume;
  };
  // Ctrl+F5 asks the program for the picture; Ctrl+F6 records the chip's samples, Ctrl+F7 the
  // canvas with the chip's output, both as they are before mute and volume.
  function capture(code) {
    if (code === 'F5') return push({ type: 5 });
    if (code === 'F6') {
      startAudio();
      if (!audio.ready) return loaderCaptures.noSound();
      audio.ready.then(function () {
        loaderCaptures.toggleSound(function (on) { audio.node.port.postMessage({ record: on }); });
        showTitle();
      });
      return;
    }
    function toggle(sound) {
      loaderCaptures.toggleVideo(canvas, sound);
      showTitle();
    }
    if (loaderCaptures.recordingVideo()) return toggle(null);
    startAudio();
    if (!audio.ready) return toggle(null);
    audio.ready.then(function () {
      const sound = new MediaStreamAudioDestinationNode(audio.context);
      audio.node.connect(sound);
      toggle(sound.stream);
    });
  }
  // Browsers start sound only after a key or a click on the page.
  function gesture() {
    if (audio.context && audio.context.state !== 'running') audio.context.resume().catch(function () {});
  }

  function modifiers(e) {
    return (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) |
           (e.getModifierState && e.getModifierState('CapsLock') ? 8 : 0) |
           (e.getModifierState && e.getModifierState('NumLock') ? 16 : 0);
  }
  window.addEventListener('keydown', function (e) {
    gesture();
    if (page.exitCode !== null) return;
    const ctrl = e.ctrlKey;
    const alt = e.altKey;
    if ((e.code === 'F11' && !ctrl && !alt) || (alt && (e.code === 'Enter' || e.code === 'NumpadEnter'))) {
      e.preventDefault();
      if (!e.repeat) toggleFullscreen();
      return;
    }
    if ((e.code === 'F5' || e.code === 'F6' || e.code === 'F7') && ctrl && !alt) {
      e.preventDefault();
      if (!e.repeat) capture(e.code);
      return;
    }
    if (e.code === 'F8' && ctrl && !alt) {
      e.preventDefault();
      if (!e.repeat) toggleMute();
      return;
    }
    if (loaderKeys.browserKeeps(e)) return;
    e.preventDefault();
    if (ctrl && !alt && !e.shiftKey && (e.code === 'PageDown' || e.code === 'PageUp' || e.code === 'Home')) {
      page.jumpAskedMs = performance.now();
    }
    // The PC keyboard's own typematic makes the repeats.
    if (e.repeat) return;
    push({ type: 1, code: e.key === 'Cancel' ? 'Cancel' : e.code, modifiers: modifiers(e) });
  });
  // A key held on the page's own strip, or by a finger on the picture.
  page.press = function (code) { gesture(); push({ type: 1, code: code, modifiers: 0 }); };
  page.release = function (code) { push({ type: 2, code: code, modifiers: 0 }); };
  page.jumpShown = function () {
    if (page.jumpAskedMs) page.jumps.push(performance.now() - page.jumpAskedMs);
    page.jumpAskedMs = 0;
  };
  // A jump key, Ctrl with PageDown, PageUp or Home, from the page's own controls.
  page.jump = function (code) {
    page.jumpAskedMs = performance.now();
    push({ type: 1, code: code, modifiers: 2 });
    push({ type: 2, code: code, modifiers: 2 });
  };
  window.addEventListener('keyup', function (e) { push({ type: 2, code: e.code, modifiers: modifiers(e) }); });
  window.addEventListener('blur', function () { push({ type: 3 }); });
  document.addEventListener('visibilitychange', function () { push({ type: document.hidden ? 7 : 8 }); });
  window.addEventListener('pointerdown', gesture);
  canvas.addEventListener('dblclick', toggleFullscreen);

  // Checked by name before the program started (query.js).
  page.queryArguments = function () { return Module.loaderArguments || []; };
  page.ended = function (code, message) {
    page.exitCode = code;
    page.endedMs = performance.now();
    loaderMessages.ended(code, message, page.again ? null : page.startAgain);
    if (page.endControls) page.endControls();
    if (page.strip) page.strip.hidden = true;
    if (loaderCaptures.recordingVideo()) capture('F7');
    if (loaderCaptures.recordingSound()) capture('F6');
    showHint();
    const ctx = audio.context;
    if (ctx) {
      // The last tones play out.
      setTimeout(function () { ctx.close().catch(function () {}); }, 1000);
    }
    if (page.again) {
      page.again = false;
      // Once this run's main has returned.
      setTimeout(runAgain, 0);
    }
  };
  // The show from its start, without a reload: the program's main runs once more, with a sound
  // output of its own. A run still going is ended first, paused or not.
  page.startAgain = function () {
    if (page.exitCode !== null) return runAgain();
    page.again = true;
    if (page.paused) push({ type: 1, code: 'Pause', modifiers: 0 });
    push({ type: 6 });
  };
  function runAgain() {
    Object.assign(audio, { context: null, node: null, gain: null, queued: [], leadMs: 0, settled: false, lastStamp: null, ready: null });
    page.exitCode = null;
    page.runs++;
    loaderMessages.again();
    if (page.restartControls) page.restartControls();
    if (page.strip) page.strip.hidden = false;
    Module._main(0, 0);
  }
  Module.instantiateWasm = function (imports, receive) {
    unpacked(loaderWasmGzip)
      .then(function (bytes) { return WebAssembly.instantiate(bytes, imports); })
      .then(function (result) { receive(result.instance, result.module); },
            function (error) {
              page.exitCode = 1;
              loaderMessages.failed('The show could not start: the browser refused its program (' + error + ').');
            });
    return {};
  };
  Module.onAbort = function (what) {
    page.exitCode = 1;
    loaderMessages.failed('The show stopped: its program failed (' + what + ').');
  };
  Module.print = function (text) { console.log(text); };
  Module.printErr = function (text) { console.error(text); };
})();
