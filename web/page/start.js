// Starts the page: the address's options first, then what the browser must have for the program
// (WebAssembly, and DecompressionStream to unpack it), and only then the program itself.
(function () {
  const query = loaderQuery.read(location.search);
  // The page as the tests see it before, or instead of, the program's.
  var Module = window.Module = { loaderPage: { exitCode: null, presents: 0, events: [] } };
  function over(code) { Module.loaderPage.exitCode = code; }

  if (query.error) {
    loaderMessages.badOption(query.error);
    return over(2);
  }
  if (query.help || query.version) {
    loaderMessages.document(query.help || query.version);
    return over(0);
  }
  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    loaderMessages.failed('This browser cannot run the show: it has no WebAssembly, or it is switched off.');
    return over(1);
  }
  if (typeof DecompressionStream !== 'function') {
    loaderMessages.failed('This browser cannot run the show: it has no DecompressionStream, which unpacks the ' +
                          'program (browsers have it since 2023: Chromium 80, Firefox 113, Safari 16.4).');
    return over(1);
  }
  Module.loaderArguments = query.args;
  const program = document.getElementById('program');
  const script = document.createElement('script');
  script.textContent = program.textContent;
  program.remove();
  document.head.appendChild(script);
  const page = Module.loaderPage;
  page.savePicture = loaderCaptures.savePicture;
  loaderTouch.start(page);
  loaderControls.start(page);
})();
