// The chip in the audio thread. Register writes come from the page stamped with the sample of
// the context's output they take effect at, never earlier than the write before; each is applied
// just before that sample is generated. A write whose sample has already been generated is late:
// it is applied at once and counted, with how late the latest was and where the first was.
class LoaderChip extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const module = new WebAssembly.Module(options.processorOptions.chip);
    this.chip = new WebAssembly.Instance(module, {}).exports;
    this.chip.reset();
    this.samples = new Int16Array(this.chip.memory.buffer, this.chip.block(), 128);
    this.writes = [];  // [sample, reg << 8 | value], in order
    this.position = 0; // the next sample to generate, on the context's clock
    this.stats = { received: 0, late: 0, lateMostSamples: 0, firstLateSample: -1, unordered: 0, untimed: 0, peak: 0, position: 0 };
    this.lastStamp = -1;
    this.lastReport = 0;
    this.reportedWrites = 0;
    this.recorded = null;  // while the page records the sound: the samples not yet sent to it
    this.recordedCount = 0;
    this.port.onmessage = (event) => {
      const batch = event.data;
      if (!(batch instanceof Float64Array)) return this.record(batch.record);
      for (let i = 0; i < batch.length; i += 2) {
        // A write stamped before the one made before it waits for that one, and is late.
        if (batch[i] >= 0 && batch[i] < this.lastStamp) this.stats.unordered++;
        this.lastStamp = Math.max(this.lastStamp, batch[i]);
        this.writes.push(batch[i], batch[i + 1]);
      }
      this.stats.received += batch.length / 2;
    };
  }

  apply(word) { this.chip.write(word >> 8, word & 0xff); }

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

  keep(count) {
    for (let i = 0; i < count; i++) {
      this.recorded[this.recordedCount++] = this.samples[i];
      if (this.recordedCount === this.recorded.length) {
        this.port.postMessage({ sound: this.recorded, last: false }, [this.recorded.buffer]);
        this.recorded = new Int16Array(8192);
        this.recordedCount = 0;
      }
    }
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    // The page stamps writes on the context's clock, and the node joins it some blocks after it started.
    this.position = currentFrame;
    const end = this.position + out.length;
    let done = 0;
    let next = 0;
    while (done < out.length) {
      // Writes due before the next sample to generate.
      while (next < this.writes.length && Math.floor(this.writes[next]) <= this.position + done) {
        const sample = this.writes[next];
        if (sample < 0) {
          this.stats.untimed++;
        } else if (Math.floor(sample) < this.position + done - 2) {
          this.stats.late++;
          this.stats.lateMostSamples = Math.max(this.stats.lateMostSamples, this.position + done - Math.floor(sample));
          if (this.stats.firstLateSample < 0) this.stats.firstLateSample = Math.floor(sample);
        }
        this.apply(this.writes[next + 1]);
        next += 2;
      }
      // Up to the next write's sample, or the block's end.
      let upTo = out.length;
      if (next < this.writes.length) upTo = Math.min(upTo, Math.max(done + 1, Math.floor(this.writes[next]) - this.position));
      const count = upTo - done;
      this.chip.render(count);
      if (this.recorded) this.keep(count);
      for (let i = 0; i < count; i++) {
        const v = this.samples[i];
        out[done + i] = v / 32768;
        const magnitude = v < 0 ? -v : v;
        if (magnitude > this.stats.peak) this.stats.peak = magnitude;
      }
      done = upTo;
    }
    this.writes.splice(0, next);
    this.position = end;
    this.stats.position = end;
    // The page hears of every write applied, and of the rest every 4,096 samples.
    if (end - this.lastReport >= 4096 || this.reportedWrites !== this.stats.received) {
      this.lastReport = end;
      this.reportedWrites = this.stats.received;
      this.port.postMessage(this.stats);
    }
    return true;
  }
}
registerProcessor('loader-chip', LoaderChip);
