#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "runtime/capture/WavRender.h"
#include "runtime/sound/OplPlayback.h"
#include "runtime/sound/OplSink.h"

namespace rt {

// --wav in the window without a sound device: the same exact render as
// headless, made on a thread of its own so that a long silence before the
// first tone never holds up the show. The show only appends to a list.
class BackgroundWavRender : public OplSink {
public:
    BackgroundWavRender() = default;
    ~BackgroundWavRender() override;
    BackgroundWavRender(const BackgroundWavRender&) = delete;
    BackgroundWavRender& operator=(const BackgroundWavRender&) = delete;

    bool open(const std::string& path, std::string& error);
    // Before the first write: the file holds the render from this sample on.
    void beginAtSample(std::uint64_t sample) { render_.beginAtSample(sample); }
    void oplWrite(std::uint64_t timeUs, std::uint8_t reg, std::uint8_t value) override;
    // Renders what is left up to the run's end and completes the file.
    bool finish(std::uint64_t endUs, std::string& error);

private:
    void run();
    void stopThread();

    WavRender render_;
    std::thread worker_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<TimedOplWrite> pending_;  // guarded by mutex_
    bool stopping_ = false;               // guarded by mutex_
};

}  // namespace rt
