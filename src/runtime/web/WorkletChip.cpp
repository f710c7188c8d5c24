// The audio worklet's chip: the program's own chip and its writes played each at its sample,
// built into a wasm module of their own that the worklet runs. The page hands over register
// writes stamped with the sample of the audio context's output they take effect at, in the order
// made; the worklet asks for each 128-sample block as the output needs it.
#include <cstddef>
#include <cstdint>
#include <new>

#include "runtime/sound/OplAtSample.h"

namespace {

constexpr std::size_t kBlockSamples = 128;
// Writes waiting for their sample: the page stamps them a fixed lead (tens of milliseconds)
// ahead, and the show makes at most a few hundred a second.
constexpr std::size_t kMostWaiting = 32768;
// Writes in one batch from the page.
constexpr std::size_t kBatchWrites = 4096;

struct Waiting {
    double sample;  // negative: at once, untimed
    std::uint16_t word;  // reg << 8 | value
};

// What the page is told, as doubles in this order.
struct Stats {
    double received;
    double late;
    double lateMostSamples;
    double firstLateSample;
    double unordered;
    double untimed;
    double peak;
    double position;
    double dropped;
};

rt::OplAtSample* chip = nullptr;
Waiting waiting[kMostWaiting];
std::size_t first = 0;
std::size_t count = 0;
double lastStamp = -1;
double batch[kBatchWrites * 2];
std::int16_t block[kBlockSamples];
float output[kBlockSamples];
Stats stats;

// The waiting writes, oldest first.
struct WaitingWrites {
    bool next(double& sample) const {
        if (count == 0) return false;
        const double stamped = waiting[first].sample;
        // An untimed write sounds at once.
        sample = stamped < 0 ? static_cast<double>(chip->position()) : stamped;
        return true;
    }
    void apply(rt::Opl2Chip& opl) const {
        const std::uint16_t word = waiting[first].word;
        if (waiting[first].sample < 0) ++stats.untimed;
        opl.writeRegister(static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word & 0xFF));
        first = (first + 1) % kMostWaiting;
        --count;
    }
    void late(double sample, std::uint64_t position) const {
        const double by = static_cast<double>(position) - sample;
        if (by > stats.lateMostSamples) stats.lateMostSamples = by;
        if (stats.firstLateSample < 0) stats.firstLateSample = sample;
    }
};

}  // namespace

extern "C" {

__attribute__((export_name("reset"))) void reset() {
    delete chip;
    chip = new rt::OplAtSample();
    first = 0;
    count = 0;
    lastStamp = -1;
    stats = Stats{};
    stats.firstLateSample = -1;
}

// A jump: the writes waiting are dropped and the chip is as at power-on; the counts go on.
__attribute__((export_name("restart"))) void restart() {
    chip->restart();
    first = 0;
    count = 0;
    lastStamp = -1;
}

// Where the page puts a batch: pairs of (sample, reg << 8 | value).
__attribute__((export_name("batch"))) double* batchAddress() { return batch; }
__attribute__((export_name("batchWrites"))) int batchWrites() { return static_cast<int>(kBatchWrites); }

// Takes the batch's first n writes.
__attribute__((export_name("take"))) void take(int n) {
    for (int i = 0; i < n; ++i) {
        const double sample = batch[2 * i];
        ++stats.received;
        // A write stamped before the one made before it waits for that one, and is late.
        if (sample >= 0 && sample < lastStamp) ++stats.unordered;
        if (sample > lastStamp) lastStamp = sample;
        if (count == kMostWaiting) {
            ++stats.dropped;
            continue;
        }
        waiting[(first + count) % kMostWaiting] = {sample, static_cast<std::uint16_t>(batch[2 * i + 1])};
        ++count;
    }
}

// The block of 128 samples that starts at the context's sample position, as the output takes them.
__attribute__((export_name("render"))) float* render(double position) {
    chip->moveTo(static_cast<std::uint64_t>(position));
    WaitingWrites writes;
    chip->render(block, kBlockSamples, writes);
    for (std::size_t i = 0; i < kBlockSamples; ++i) {
        const int v = block[i];
        output[i] = static_cast<float>(v) / 32768.0f;
        const double magnitude = v < 0 ? -v : v;
        if (magnitude > stats.peak) stats.peak = magnitude;
    }
    stats.late = static_cast<double>(chip->lateWrites());
    stats.position = static_cast<double>(chip->position());
    return output;
}

// The samples of the block last rendered, as the chip made them.
__attribute__((export_name("block"))) std::int16_t* blockAddress() { return block; }

__attribute__((export_name("stats"))) double* statsAddress() { return &stats.received; }

}  // extern "C"
