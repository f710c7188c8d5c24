// The program's calls into the page (src/runtime/web/PageBridge.h); the page itself is page.js.
mergeInto(LibraryManager.library, {
  page_sleep_until: function (deadlineMs, wakeOnInput) {
    return Asyncify.handleSleep(function (wakeUp) {
      Module.loaderPage.sleepUntil(deadlineMs, wakeOnInput !== 0, wakeUp);
    });
  },
  page_next_event: function (code, capacity, modifiers) {
    const event = Module.loaderPage.events.shift();
    if (!event) return 0;
    stringToUTF8(event.code || '', code, capacity);
    HEAP32[modifiers >> 2] = event.modifiers || 0;
    return event.type;
  },
  page_canvas_size: function (width, height) {
    const canvas = Module.loaderPage.canvas;
    HEAP32[width >> 2] = canvas.width;
    HEAP32[height >> 2] = canvas.height;
  },
  page_present: function (rgba, width, height, x, y, w, h) {
    Module.loaderPage.present(HEAPU8, rgba, width, height, x, y, w, h);
  },
  page_audio_clock: function (sample, timeMs) {
    const clock = Module.loaderPage.audioClock();
    if (!clock) return 0;
    HEAPF64[sample >> 3] = clock.sample;
    HEAPF64[timeMs >> 3] = clock.timeMs;
    return 1;
  },
  page_audio_lead_ms: function () {
    return Module.loaderPage.audioLeadMs();
  },
  page_audio_post: function (writes, count) {
    Module.loaderPage.audioPost(HEAPF64.slice(writes >> 3, (writes >> 3) + count * 2));
  },
  page_audio_restart: function () {
    Module.loaderPage.audioRestart();
  },
  page_audio_setup: function (muted, volumePercent) {
    Module.loaderPage.audioSetup(muted !== 0, volumePercent);
  },
  page_show_state: function (paused) {
    Module.loaderPage.showState(paused !== 0);
  },
  page_jump_shown: function () {
    Module.loaderPage.jumpShown();
  },
  page_pace: function (n, ms) {
    Module.loaderPage.pace.push([n, ms]);
  },
  page_ended: function (code, message) {
    Module.loaderPage.ended(code, UTF8ToString(message));
  },
  page_save_picture: function (rgba, width, height, raw) {
    Module.loaderPage.savePicture(HEAPU8.slice(rgba, rgba + width * height * 4), width, height, raw !== 0);
  },
  page_query: function (buffer, capacity) {
    let at = 0;
    for (const arg of Module.loaderPage.queryArguments()) {
      const bytes = lengthBytesUTF8(arg) + 1;
      if (at + bytes > capacity) break;
      stringToUTF8(arg, buffer + at, bytes);
      at += bytes;
    }
    return at;
  },
});
