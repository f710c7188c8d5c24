#pragma once

#include <string>

#include "runtime/capture/PlayedWav.h"
#include "runtime/capture/VideoRecorder.h"
#include "runtime/realtime/HostCommands.h"
#include "runtime/sound/LiveSound.h"

namespace host {

// What the jump keys ask of the run: it starts again, replayed to the scene the key picks.
class Jumper {
public:
    virtual ~Jumper() = default;
    // Leaves the show to jump from showUs, or says on stderr why the key goes nowhere and returns.
    virtual void jump(rt::HostCommand key, std::uint64_t showUs) = 0;
};

// The window's capture and mute keys: screenshots, sound and video recordings into
// the capture folder, and muting the live sound (remembered when there is none). The
// recordings the keys start are their own, beside any the command line asked for,
// which they never touch.
class WindowCommands final : public rt::HostCommands {
public:
    // commandLineVideo: the --record recording, which follows the show's time here too;
    // commandLineSound: whether a --wav capture takes the live sound (for the title).
    WindowCommands(rt::LiveSound* audio, rt::VideoRecorder& keyVideo, rt::VideoRecorder* commandLineVideo,
                   bool commandLineSound, bool muted);

    void run(rt::HostCommand command, const pc::Pc& pc, std::uint64_t showUs) override;
    bool muted() const override;
    bool recording() const override;
    void advance(const pc::Pc& pc, std::uint64_t showUs) override;
    std::optional<std::uint64_t> nextDueUs() const override;
    // At the end of the run: the keys' recordings stopped and completed; false if one of them
    // could not be written, then or before.
    bool finish(const pc::Pc& pc, std::uint64_t showUs);
    // Before a jump: the keys' recordings end here, complete, as at the end of a run.
    void stopRecordings(const pc::Pc& pc, std::uint64_t showUs);
    void setJumper(Jumper* jumper) { jumper_ = jumper; }

private:
    void saveScreenshot(const pc::Pc& pc, std::uint64_t showUs);
    void toggleSoundRecording();
    void toggleVideoRecording(const pc::Pc& pc, std::uint64_t showUs);
    void toggleMute();

    void stopSoundRecording();

    rt::LiveSound* audio_;
    rt::PlayedWav keySound_;  // the sound recording key's
    rt::VideoRecorder& keyVideo_;
    rt::VideoRecorder* commandLineVideo_;
    bool commandLineSound_;
    bool muted_;
    std::string soundPath_;  // the sound recording under way
    bool failed_ = false;    // a capture of the keys could not be written
    Jumper* jumper_ = nullptr;
};

}  // namespace host
