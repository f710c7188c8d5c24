/*
 * Records what a live output plays into a WAV file while keeping disk work off the output's
 * thread. start() opens the file, joins the output as a listener and starts a writer thread;
 * played() pushes blocks into the ring, and the writer empties it, sleeping 20 ms between rounds.
 * stop() shuts these down in the reverse direction and completes the file.
 */
#include "runtime/capture/PlayedWav.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace rt {
namespace {

constexpr std::chrono::milliseconds kFlushInterval{20};
// A device that has handed no block for this long has stopped playing.
constexpr std::uint64_t kStalledUs = 500'000;

}  // namespace

PlayedWav::~PlayedWav() {
    std::string ignored;
    // With startedUs_ as the time, nowUs cannot exceed playingUs, so no stall is worked out; with
    // no capture under way stop() returns at once.
    stop(startedUs_, ignored);
}

bool PlayedWav::start(LiveSound& output, const std::string& path, std::uint64_t nowUs, std::string& error) {
    if (recording()) {
        error = "a capture of the sound is under way";
        return false;
    }
    if (!wav_.open(path, error)) return false;
    if (!ring_) {
        ring_ = std::make_unique<Ring>();
        buffer_.resize(1 << 14);
    }
    startedUs_ = nowUs;
    // Reset before addListener(), because played() may run on the output's thread as soon as it is
    // registered.
    lastBlockUs_.store(0);
    dropped_.store(0);
    if (!output.addListener(*this, error)) {
        wav_.discard();
        return false;
    }
    output_ = &output;
    writing_.store(true);
    writer_ = std::thread([this] {
        while (writing_.load(std::memory_order_acquire)) {
            writeTaken();
            std::this_thread::sleep_for(kFlushInterval);
        }
    });
    return true;
}

void PlayedWav::played(const std::int16_t* samples, std::size_t count, std::uint64_t monoUs) {
    lastBlockUs_.store(monoUs, std::memory_order_relaxed);
    const std::size_t pushed = ring_->push(samples, count);
    // What the ring does not take is counted and lost, since waiting here would hold up the sound:
    // 1,000 pushed of 1,024 adds 24.
    if (pushed < count) dropped_.fetch_add(count - pushed, std::memory_order_relaxed);
}

void PlayedWav::writeTaken() {
    for (std::size_t n; (n = ring_->pop(buffer_.data(), buffer_.size())) != 0;) wav_.append(buffer_.data(), n);
}

bool PlayedWav::stop(std::uint64_t nowUs, std::string& message) {
    if (!recording()) return false;
    output_->removeListener(*this);
    output_ = nullptr;
    // The writer must be joined before the last writeTaken(): the ring has a single consumer, and
    // buffer_ and wav_ have no lock.
    writing_.store(false);
    writer_.join();
    writeTaken();
    if (!wav_.commit(message)) return false;
    if (const std::uint64_t lost = dropped_.load(); lost != 0) {
        message = std::to_string(lost) + " samples could not be saved in time and are missing from the capture";
    }
    // If no block ever came, lastBlockUs_ is still 0 and the silence counts from the start:
    // started at 10 s and stopped at 12 s gives 2.0 s.
    const std::uint64_t playingUs = std::max(lastBlockUs_.load(), startedUs_);
    if (nowUs > playingUs && nowUs - playingUs > kStalledUs) {
        char text[160];
        std::snprintf(text, sizeof text, "the sound device stopped playing %.1f s before the capture ended; it holds what was played",
                      static_cast<double>(nowUs - playingUs) / 1e6);
        message = text;
    }
    return true;
}

}  // namespace rt
