#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "runtime/capture/BackgroundWavRender.h"
#include "runtime/capture/DroWriter.h"
#include "runtime/capture/OplStartGate.h"
#include "runtime/capture/OplTap.h"
#include "runtime/capture/PlayedWav.h"
#include "runtime/capture/WavRender.h"
#include "runtime/host/Options.h"
#include "runtime/realtime/LiveHost.h"
#include "runtime/sound/LiveSound.h"

namespace host {

// Where the show's OPL writes go besides the trace: the live sound of the
// window, a --wav file and a --dro capture.
class SoundOutputs {
public:
    // Opens the files (before the show, so a bad path is reported first) and, on a live host
    // (live given), its sound. False with a message: a usage error.
    bool open(const Options& options, rt::LiveHost* live, std::string& error);
    void attach(rt::OplTap& tap);
    // The window's run has come to its start point: the live sound and its --wav begin.
    bool beginLive(std::string& error);
    // A jump: the live sound starts again, to sound from the start point on as the replay leaves
    // the chip; the point is given once the replay gets there.
    void startAgain();
    void startAt(std::uint64_t startUs);
    // After the run, however it ended: lets the last writes play and completes the files.
    // Problems are reported on stderr; false when a file could not be completed.
    bool finish(std::uint64_t endUs);

    // The live output, for the window's keys, or nothing when there is no device.
    rt::LiveSound* live() { return audio_.get(); }

private:
    bool startLiveWav(const std::string& path, std::string& error);

    std::unique_ptr<rt::LiveSound> audio_;
    std::unique_ptr<rt::WavRender> wavRender_;
    std::unique_ptr<rt::BackgroundWavRender> backgroundWav_;
    std::unique_ptr<rt::DroWriter> dro_;
    // With --start: the DRO from there on, beginning with the chip as the run left it.
    std::unique_ptr<rt::OplStartGate> droGate_;
    bool liveWav_ = false;  // --wav takes what the live sound plays
    rt::PlayedWav playedWav_;
    std::unique_ptr<rt::OplStartGate> audioGate_;
    std::string pendingWavPath_;  // --wav of the live sound, begun at the start point
};

}  // namespace host
