/*
 * Carries out the window's command keys: captures, mute and jumps. run dispatches a key, while
 * advance and nextDueUs keep the video recordings in step with the show's time between keys. Sound
 * recordings are timed by the monotonic clock instead, as they take what the device plays. Each
 * capture reserves its path first and gives it back on failure; a failed sound recording is also
 * remembered in failed_, which finish folds into its result.
 */
#include "runtime/host/WindowCommands.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/capture/CaptureNumbering.h"
#include "runtime/capture/Png.h"
#include "runtime/display/Scaler.h"
#include "runtime/display/VgaOutput.h"
#include "runtime/realtime/MonotonicClock.h"

namespace host {

WindowCommands::WindowCommands(rt::LiveSound* audio, rt::VideoRecorder& keyVideo, rt::VideoRecorder* commandLineVideo,
                               bool commandLineSound, bool muted)
    : audio_(audio),
      keyVideo_(keyVideo),
      commandLineVideo_(commandLineVideo),
      commandLineSound_(commandLineSound),
      muted_(muted) {
    if (audio_ != nullptr) audio_->setMuted(muted_);
}

void WindowCommands::run(rt::HostCommand command, const pc::Pc& pc, std::uint64_t showUs) {
    switch (command) {
        case rt::HostCommand::SaveScreenshot: saveScreenshot(pc, showUs); break;
        case rt::HostCommand::ToggleSoundRecording: toggleSoundRecording(); break;
        case rt::HostCommand::ToggleVideoRecording: toggleVideoRecording(pc, showUs); break;
        case rt::HostCommand::ToggleMute: toggleMute(); break;
        case rt::HostCommand::NextScene:
        case rt::HostCommand::SceneStart:
        case rt::HostCommand::ShowStart:
            // The jump may leave the show without returning here, so nothing that must happen can
            // follow this call.
            if (jumper_ != nullptr) jumper_->jump(command, showUs);
            break;
    }
}

// The device's own state wins where there is one; muted_ answers only when there is no sound
// output.
bool WindowCommands::muted() const { return audio_ != nullptr ? audio_->muted() : muted_; }

bool WindowCommands::recording() const {
    return keyVideo_.recording() || (commandLineVideo_ != nullptr && commandLineVideo_->recording()) ||
           commandLineSound_ || keySound_.recording();
}

void WindowCommands::advance(const pc::Pc& pc, std::uint64_t showUs) {
    keyVideo_.advanceTo(pc, showUs);
    if (commandLineVideo_ != nullptr) commandLineVideo_->advanceTo(pc, showUs);
    keyVideo_.reportFinished();
}

// The earliest frame time among the videos being recorded, or nothing when none is. UINT64_MAX
// stands in for "none so far": with frames due at 30000 and 20000, due becomes 30000, then 20000.
std::optional<std::uint64_t> WindowCommands::nextDueUs() const {
    std::optional<std::uint64_t> due;
    for (const rt::VideoRecorder* video : {&keyVideo_, commandLineVideo_}) {
        if (video != nullptr && video->recording()) due = std::min(due.value_or(UINT64_MAX), video->nextFrameUs());
    }
    return due;
}

void WindowCommands::stopRecordings(const pc::Pc& pc, std::uint64_t showUs) {
    if (keySound_.recording()) stopSoundRecording();
    if (keyVideo_.recording()) keyVideo_.stop(pc, showUs);
}

bool WindowCommands::finish(const pc::Pc& pc, std::uint64_t showUs) {
    stopRecordings(pc, showUs);
    // Called before failed_ is tested, so the videos are completed even after a sound recording
    // has failed.
    const bool videosWritten = keyVideo_.finishAll();
    return videosWritten && !failed_;
}

// The 4:3 picture as the window shows it, and beside it the raw one as --snap writes it, under
// one number that neither name had.
void WindowCommands::saveScreenshot(const pc::Pc& pc, std::uint64_t showUs) {
    std::vector<std::string> paths;
    std::string error;
    pc::Image raw;
    // The blink phase comes from the show's time, so a picture taken at the same showUs blinks the
    // same way.
    pc::renderDisplay(pc, pc::BlinkPhase::at(showUs), raw);
    if (rt::reserveCapturePaths(rt::kCaptureFolder, "image", {".png", "-raw.png"}, paths, error)) {
        // The raw picture is not tried once the first fails, so error keeps the first reason.
        if (rt::writePng(rt::fourByThreePicture(raw), paths[0], error) && rt::writePng(raw, paths[1], error)) {
            std::fprintf(stderr, "loader: wrote %s and %s\n", paths[0].c_str(), paths[1].c_str());
            return;
        }
        // Both names are given back when either picture fails, as the two belong together under
        // one number.
        for (const std::string& path : paths) rt::releaseCapturePath(path);
    }
    std::fprintf(stderr, "loader: screenshot: %s\n", error.c_str());
}

void WindowCommands::toggleSoundRecording() {
    if (audio_ == nullptr) {
        std::fprintf(stderr, "loader: no sound output to record\n");
        return;
    }
    if (keySound_.recording()) {
        stopSoundRecording();
        return;
    }
    std::string path, error;
    if (rt::reserveCapturePath(rt::kCaptureFolder, "audio", ".wav", path, error)) {
        if (keySound_.start(*audio_, path, rt::monotonicUs(), error)) {
            std::fprintf(stderr, "loader: recording sound to %s\n", path.c_str());
            // Set only once the recording has started, because stopSoundRecording reports and
            // releases this path.
            soundPath_ = path;
            return;
        }
        rt::releaseCapturePath(path);
    }
    std::fprintf(stderr, "loader: sound recording: %s\n", error.c_str());
}

void WindowCommands::stopSoundRecording() {
    std::string message;
    // message has two uses: the reason when stop fails, and a warning to pass on when the file was
    // written all the same.
    if (!keySound_.stop(rt::monotonicUs(), message)) {
        failed_ = true;
        rt::releaseCapturePath(soundPath_);
        if (message.empty()) message = "could not write " + soundPath_;
        std::fprintf(stderr, "loader: sound recording: %s\n", message.c_str());
        return;
    }
    std::fprintf(stderr, "loader: sound recording stopped: %s\n", soundPath_.c_str());
    if (!message.empty()) std::fprintf(stderr, "loader: warning: %s\n", message.c_str());
}

void WindowCommands::toggleVideoRecording(const pc::Pc& pc, std::uint64_t showUs) {
    if (keyVideo_.recording()) {
        keyVideo_.stop(pc, showUs);
        return;
    }
    std::string path, error;
    if (rt::reserveCapturePath(rt::kCaptureFolder, "video", ".mkv", path, error)) {
        if (keyVideo_.start(path, showUs, error, rt::VideoEncoder::Pacing::ShowNeverWaits, true)) {
            std::fprintf(stderr, "loader: recording video to %s\n", path.c_str());
            return;
        }
        rt::releaseCapturePath(path);
    }
    std::fprintf(stderr, "loader: video recording: %s\n", error.c_str());
}

void WindowCommands::toggleMute() {
    // Flips what muted() reports, not muted_, so the key reverses the state the device is really
    // in.
    muted_ = !muted();
    if (audio_ != nullptr) audio_->setMuted(muted_);
}

}  // namespace host
