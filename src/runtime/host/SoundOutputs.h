#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "runtime/capture/BackgroundWavRender.h"
#include "runtime/capture/DroWriter.h"
#include "runtime/capture/OplTap.h"
#include "runtime/capture/WavRender.h"
#include "runtime/host/Options.h"
#include "runtime/window/AudioOutput.h"

namespace host {

// Where the show's OPL writes go besides the trace: the live sound of the
// window, a --wav file and a --dro capture.
class SoundOutputs {
public:
    // Opens the files (before the show, so a bad path is reported first) and,
    // in the window (showClock given), the audio device. False with a message: a usage error.
    bool open(const Options& options, const rt::ShowClock* showClock, std::string& error);
    void attach(OplTap& tap);
    // After the run, however it ended: lets the last writes play and completes the files.
    // Problems are reported on stderr; false when a file could not be completed.
    bool finish(std::uint64_t endUs);

    // The live output's controls for the window, or nothing when there is no device.
    rt::AudioControl* audioControl() { return audio_.get(); }

private:
    std::unique_ptr<rt::AudioOutput> audio_;
    std::unique_ptr<rt::WavRender> wavRender_;
    std::unique_ptr<rt::BackgroundWavRender> backgroundWav_;
    std::unique_ptr<rt::DroWriter> dro_;
    bool liveWav_ = false;
};

}  // namespace host
