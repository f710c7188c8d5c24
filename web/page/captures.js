// The window's captures as downloads: Ctrl+F5 the picture (imageNNNN.png at 4:3, 960x720, and
// imageNNNN-raw.png as the display shows it), Ctrl+F6 starts and stops a WAV of the chip's own
// samples (audioNNNN.wav), Ctrl+F7 a video of the canvas and the sound (videoNNNN.webm, through
// the browser's MediaRecorder).
var loaderCaptures = (function () {
  const numbers = { image: 0, audio: 0, video: 0 };
  const chipRateHz = 49716;
  let sound = null;  // the WAV being recorded: its name and blocks of samples
  let imageNumber = '';
  let recorder = null;

  function nextName(kind, suffix) {
    return kind + String(numbers[kind]++).padStart(4, '0') + suffix;
  }

  function download(blob, name) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function () { URL.revokeObjectURL(link.href); }, 60000);
  }

  function savePicture(rgba, width, height, raw) {
    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    canvas.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length), width, height), 0, 0);
    // The 4:3 picture comes first, and the raw one beside it takes its number.
    if (!raw) imageNumber = nextName('image', '');
    const name = imageNumber + (raw ? '-raw.png' : '.png');
    canvas.toBlob(function (blob) { if (blob) download(blob, name); }, 'image/png');
  }

  function recordingType() {
    for (const type of ['video/webm;codecs=vp8,opus', 'video/webm;codecs=vp9,opus', 'video/webm']) {
      if (MediaRecorder.isTypeSupported(type)) return type;
    }
    return '';
  }

  // Starts a video, or stops the one being made; sound: the show's sound as a stream, or null.
  function toggleVideo(canvas, sound, done) {
    if (recorder) {
      recorder.stop();
      recorder = null;
      return;
    }
    if (typeof MediaRecorder === 'undefined' || !canvas.captureStream) {
      loaderMessages.line('This browser cannot record a video of the page (it has no MediaRecorder).');
      return;
    }
    const stream = canvas.captureStream();
    if (sound) for (const track of sound.getAudioTracks()) stream.addTrack(track);
    const made = new MediaRecorder(stream, { mimeType: recordingType() });
    const chunks = [];
    const name = nextName('video', '.webm');
    made.ondataavailable = function (e) { if (e.data.size > 0) chunks.push(e.data); };
    made.onstop = function () {
      for (const track of stream.getVideoTracks()) track.stop();
      download(new Blob(chunks, { type: 'video/webm' }), name);
      if (done) done(name);
    };
    made.start(1000);
    recorder = made;
  }

  // 16-bit mono PCM at the chip's rate.
  function wav(blocks) {
    let samples = 0;
    for (const block of blocks) samples += block.length;
    const header = new DataView(new ArrayBuffer(44));
    const text = function (at, word) { for (let i = 0; i < 4; i++) header.setUint8(at + i, word.charCodeAt(i)); };
    text(0, 'RIFF');
    header.setUint32(4, 36 + samples * 2, true);
    text(8, 'WAVE');
    text(12, 'fmt ');
    header.setUint32(16, 16, true);
    header.setUint16(20, 1, true);
    header.setUint16(22, 1, true);
    header.setUint32(24, chipRateHz, true);
    header.setUint32(28, chipRateHz * 2, true);
    header.setUint16(32, 2, true);
    header.setUint16(34, 16, true);
    text(36, 'data');
    header.setUint32(40, samples * 2, true);
    return new Blob([header].concat(blocks), { type: 'audio/wav' });
  }

  // tell(on) starts or stops the worklet's recording; the samples come back to addSound.
  function toggleSound(tell) {
    if (sound && !sound.stopping) {
      sound.stopping = true;
      tell(false);
    } else if (!sound) {
      sound = { name: nextName('audio', '.wav'), blocks: [], stopping: false };
      tell(true);
    }
  }

  function addSound(block, last) {
    if (!sound) return;
    sound.blocks.push(block);
    if (!last) return;
    download(wav(sound.blocks), sound.name);
    sound = null;
  }

  return {
    savePicture: savePicture,
    toggleSound: toggleSound,
    addSound: addSound,
    noSound: function () { loaderMessages.line('The show runs without sound here: there is no sound to record.'); },
    toggleVideo: toggleVideo,
    recordingSound: function () { return sound !== null && !sound.stopping; },
    recordingVideo: function () { return recorder !== null; },
    recording: function () { return recorder !== null || (sound !== null && !sound.stopping); },
  };
})();
