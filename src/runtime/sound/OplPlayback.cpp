/*
 * Renders live sound block by block: writes queued before a pending restart are discarded, the
 * clock learns when the block was asked for, then the chip plays the due writes at the samples
 * that clock gives.
 */
#include "runtime/sound/OplPlayback.h"

namespace rt {
namespace {

// The queue's writes, each at the sample its time maps to.
struct QueuedWrites {
    OplWriteQueue& queue;
    const SampleClock& clock;
    std::uint64_t& restartsDone;

    bool next(double& sample) const {
        const TimedOplWrite* write = queue.front();
        if (write == nullptr) return false;
        sample = clock.sampleFor(static_cast<double>(write->timeUs));
        return true;
    }
    void apply(Opl2Chip& chip) {
        const TimedOplWrite* write = queue.front();
        if (write->restart) {
            chip.reset();
            // Counted here too, as the marker can be reached before its restartQueued() is seen;
            // uncounted, dropUntilRestart() would later discard the writes after it.
            ++restartsDone;
        } else {
            chip.writeRegister(write->reg, write->value);
        }
        // Popped last, since the producer may then overwrite the slot write points to.
        queue.pop();
    }
    void late(double, std::uint64_t) {}
};

}  // namespace

OplPlayback::OplPlayback(OplWriteQueue& queue, double leadUs) : queue_(queue), clock_(kOplSampleRateHz, leadUs) {}

void OplPlayback::dropUntilRestart() {
    // Pairs with the release in restartQueued(), making the marker queued before it visible here.
    const std::uint64_t asked = restarts_.load(std::memory_order_acquire);
    while (restartsDone_ < asked) {
        const TimedOplWrite* write = queue_.front();
        if (write == nullptr) break;
        const bool restart = write->restart;
        queue_.pop();
        if (!restart) continue;
        ++restartsDone_;
        chip_.restart();
    }
}

void OplPlayback::render(std::int16_t* out, std::size_t count, std::int64_t nowUs) {
    dropUntilRestart();
    // Comes before rendering, which moves position() past this block's first sample.
    clock_.observe(chip_.position(), static_cast<double>(nowUs));
    QueuedWrites writes{queue_, clock_, restartsDone_};
    chip_.render(out, count, writes);
}

}  // namespace rt
