#pragma once

#include <string>

#include "runtime/capture/VideoRecorder.h"
#include "runtime/sound/AudioControl.h"
#include "runtime/window/HostCommands.h"

namespace host {

// The window's capture and mute keys: screenshots, sound and video recordings into
// the capture folder, and muting the live sound (remembered when there is none).
class WindowCommands final : public rt::HostCommands {
public:
    WindowCommands(rt::AudioControl* audio, VideoRecorder& recorder, bool muted);

    void run(rt::HostCommand command, const pc::Pc& pc, std::uint64_t showUs) override;
    bool muted() const override;
    bool recording() const override;
    void advance(const pc::Pc& pc, std::uint64_t showUs) override;
    std::optional<std::uint64_t> nextDueUs() const override;

private:
    void saveScreenshot(const pc::Pc& pc, std::uint64_t showUs);
    void toggleSoundRecording();
    void toggleVideoRecording(const pc::Pc& pc, std::uint64_t showUs);
    void toggleMute();

    rt::AudioControl* audio_;
    VideoRecorder& recorder_;
    bool muted_;
    std::string soundPath_;  // the sound recording under way
};

}  // namespace host
