// The audio worklet: the program's chip, built into a wasm module of its own, plays the register
// writes the page hands over, each at the sample of the context's output it is stamped with.

// Samples in each block the output asks for, as the chip renders them.
const blockSamples = 128;

class LoaderChip extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const module = new WebAssembly.Module(options.processorOptions.chip);
    // The module's one import: the end of a program that could not go on (no memory for the chip).
    const imports = { wasi_snapshot_preview1: { proc_exit: function (code) { throw new Error('the chip stopped: ' + code); } } };
    this.chip = new WebAssembly.Instance(module, imports).exports;
    if (this.chip._initialize) this.chip._initialize();
    this.chip.reset();
    this.batchWrites = this.chip.batchWrites();
    this.views = null;
    this.outputAt = 0;  // where the chip renders each block
    this.lastReport = 0;
    this.recorded = null;  // while the page records the sound: the samples not yet sent to it
    this.recordedCount = 0;
    this.port.onmessage = (event) => {
      const writes = event.data;
      if (writes.restart) return this.chip.restart();
      if (!(writes instanceof Float64Array)) return this.record(writes.record);
      for (let at = 0; at < writes.length; at += this.batchWrites * 2) {
        const part = writes.subarray(at, at + this.batchWrites * 2);
        this.view().batch.set(part);
        this.chip.take(part.length / 2);
      }
    };
  }

  // The page's WAV: the chip's own samples from the moment it asks, sent in blocks; the last says so.
  record(on) {
    if (on) {
      this.recorded = new Int16Array(8192);
      this.recordedCount = 0;
    } else if (this.recorded) {
      this.port.postMessage({ sound: this.recorded.slice(0, this.recordedCount), last: true });
      this.recorded = null;
    }
  }

  keep(samples) {
    for (let i = 0; i < samples.length; i++) {
      this.recorded[this.recordedCount++] = samples[i];
      if (this.recordedCount === this.recorded.length) {
        this.port.postMessage({ sound: this.recorded, last: false }, [this.recorded.buffer]);
        this.recorded = new Int16Array(8192);
        this.recordedCount = 0;
      }
    }
  }

  // Views of the chip's buffers, made again only when its memory grows and its buffer changes:
  // the output asks for a block hundreds of times a second.
  view() {
    const buffer = this.chip.memory.buffer;
    if (!this.views || this.views.buffer !== buffer) {
      this.views = {
        buffer: buffer,
        batch: new Float64Array(buffer, this.chip.batch(), this.batchWrites * 2),
        block: new Int16Array(buffer, this.chip.block(), blockSamples),
        stats: new Float64Array(buffer, this.chip.stats(), 9),
        output: new Float32Array(buffer, this.outputAt, blockSamples),
      };
    }
    return this.views;
  }

  stats() {
    const s = this.view().stats;
    return { received: s[0], late: s[1], lateMostSamples: s[2], firstLateSample: s[3], unordered: s[4],
             untimed: s[5], peak: s[6], position: s[7], dropped: s[8] };
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    // The page stamps writes on the context's clock, and the node joins it some blocks after it started.
    const at = this.chip.render(currentFrame);
    if (at !== this.outputAt) {
      this.outputAt = at;
      this.views = null;
    }
    const views = this.view();
    out.set(views.output);
    if (this.recorded) this.keep(views.block);
    const end = currentFrame + out.length;
    // The page hears of the writes taken and the rest every 4,096 samples.
    if (end - this.lastReport >= 4096) {
      this.lastReport = end;
      this.port.postMessage(this.stats());
    }
    return true;
  }
}
registerProcessor('loader-chip', LoaderChip);
