#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "runtime/capture/WavWriter.h"
#include "runtime/sound/LiveSound.h"
#include "runtime/sound/PlayedSamples.h"
#include "runtime/sound/SpscRing.h"

namespace rt {

// What a live output plays, in real time and silence included, as a WAV file. The output's thread
// hands each block into a ring, and a thread of the capture's own writes them out, so the device
// never waits for the disk. Times are microseconds on the host's monotonic clock.
class PlayedWav final : public PlayedSamples {
public:
    PlayedWav() = default;
    // A capture still under way is stopped and its file completed.
    ~PlayedWav() override;
    PlayedWav(const PlayedWav&) = delete;
    PlayedWav& operator=(const PlayedWav&) = delete;

    // Takes what output plays from its next block on into a WAV file at path; false with a
    // message, and no file made, when it cannot or a capture is under way.
    bool start(LiveSound& output, const std::string& path, std::uint64_t nowUs, std::string& error);
    bool recording() const { return output_ != nullptr; }
    // Takes the capture off the output and completes the file; false when it could not be
    // written. A warning in message when samples are missing, or when the device had stopped
    // playing well before nowUs: the file then holds what was played.
    bool stop(std::uint64_t nowUs, std::string& message);

    // The output's thread.
    void played(const std::int16_t* samples, std::size_t count, std::uint64_t monoUs) override;

private:
    void writeTaken();

    using Ring = SpscRing<std::int16_t, 1 << 19>;  // 10 s of samples

    LiveSound* output_ = nullptr;
    WavWriter wav_;
    std::unique_ptr<Ring> ring_;         // from the first start on
    std::vector<std::int16_t> buffer_;  // the writer's, then stop's
    std::atomic<std::uint64_t> dropped_{0};
    std::atomic<std::uint64_t> lastBlockUs_{0};
    std::uint64_t startedUs_ = 0;
    std::atomic<bool> writing_{false};
    std::thread writer_;
};

}  // namespace rt
