#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "runtime/Backend.h"
#include "runtime/host/Options.h"

namespace host {
class VideoRecorder;
}

namespace rt {

class AudioControl;

// What the window measured about its own presentation (--stats).
struct PresentStats {
    std::uint64_t firstFrameUs = 0;  // from program start to the first picture shown
    std::uint64_t presents = 0;      // pictures shown (a changed picture, at most one a frame)
    std::uint64_t heldBack = 0;      // times drawing stopped so that a Delay ended on time
};

// The SDL2 window: the PC's display as a 4:3 monitor shows it, the real
// keyboard as the BIOS sees it, real time that stops while the show is paused.
class WindowBackend final : public Backend {
public:
    struct Impl;
    explicit WindowBackend(std::unique_ptr<Impl> impl);
    ~WindowBackend() override;

    std::uint64_t nowUs() const override;
    bool clockRunsByItself() const override { return true; }
    std::uint64_t service(pc::Pc& pc) override;
    void waitUntil(pc::Pc& pc, std::uint64_t deadlineUs) override;
    bool waitForKey(pc::Pc& pc, std::optional<std::uint64_t> nextScriptedUs) override;

    // The sound output the mute, volume and WAV keys act on; nullptr: none.
    void setAudioControl(AudioControl* audio);
    // The recorder the video key starts and stops, and that is fed what is shown.
    void setRecorder(host::VideoRecorder* recorder);

    // Shows the picture now, due or not.
    void presentNow(pc::Pc& pc);
    const PresentStats& stats() const;
    void printStats() const;

private:
    std::unique_ptr<Impl> impl_;
};

// Opens the window; nothing, with the reason in error, when the host has no display.
std::unique_ptr<WindowBackend> createWindowBackend(const host::Options& options, std::string& error);

}  // namespace rt
