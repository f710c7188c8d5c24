// The audio worklet: the program's chip, built into a wasm module of its own, plays the register
// writes the page hands over, each at the sample of the context's output it is stamped with.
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
    this.lastReport = 0;
    this.reportedWrites = 0;
    this.recorded = null;  // while the page records the sound: the samples not yet sent to it
    this.recordedCount = 0;
    this.port.onmessage = (event) => {
      const writes = event.data;
      if (writes.restart) return this.chip.restart();
      if (!(writes instanceof Float64Array)) return this.record(writes.record);
      for (let at = 0; at < writes.length; at += this.batchWrites * 2) {
        const part = writes.subarray(at, at + this.batchWrites * 2);
        new Float64Array(this.chip.memory.buffer, this.chip.batch(), part.length).set(part);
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

  stats() {
    const s = new Float64Array(this.chip.memory.buffer, this.chip.stats(), 9);
    return { received: s[0], late: s[1], lateMostSamples: s[2], firstLateSample: s[3], unordered: s[4],
             untimed: s[5], peak: s[6], position: s[7], dropped: s[8] };
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    // The page stamps writes on the context's clock, and the node joins it some blocks after it started.
    out.set(new Float32Array(this.chip.memory.buffer, this.chip.render(currentFrame), out.length));
    if (this.recorded) this.keep(new Int16Array(this.chip.memory.buffer, this.chip.block(), out.length));
    const end = currentFrame + out.length;
    // The page hears of every write taken, and of the rest every 4,096 samples.
    const stats = this.stats();
    if (end - this.lastReport >= 4096 || this.reportedWrites !== stats.received) {
      this.lastReport = end;
      this.reportedWrites = stats.received;
      this.port.postMessage(stats);
    }
    return true;
  }
}
registerProcessor('loader-chip', LoaderChip);
