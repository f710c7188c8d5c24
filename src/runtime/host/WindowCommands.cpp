/*
 * Carries out the commands a user gives in the window: screenshots, sound and video recording, and
 * mute. run dispatches a command to its method, and the video recorder is moved along separately
 * through advance, with nextDueUs telling when its next frame is due. Problems are printed to
 * stderr and do not reach the caller. audio_ may be null, and each use of it checks for that.
 */
#include "runtime/host/WindowCommands.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "runtime/capture/CaptureNumbering.h"
#include "runtime/capture/Png.h"
#include "runtime/display/Scaler.h"
#include "runtime/display/VgaOutput.h"

namespace host {

WindowCommands::WindowCommands(rt::AudioControl* audio, VideoRecorder& recorder, bool muted)
    : audio_(audio), recorder_(recorder), muted_(muted) {
    // Brings the device in line with the starting state, since muted() asks the device from here
    // on.
    if (audio_ != nullptr) audio_->setMuted(muted_);
}

void WindowCommands::run(rt::HostCommand command, const pc::Pc& pc, std::uint64_t showUs) {
    switch (command) {
        case rt::HostCommand::SaveScreenshot: saveScreenshot(pc, showUs); break;
        case rt::HostCommand::ToggleSoundRecording: toggleSoundRecording(); break;
        case rt::HostCommand::ToggleVideoRecording: toggleVideoRecording(pc, showUs); break;
        case rt::HostCommand::ToggleMute: toggleMute(); break;
    }
}

// With a device its own state counts; muted_ answers only when there is none.
bool WindowCommands::muted() const { return audio_ != nullptr ? audio_->muted() : muted_; }

bool WindowCommands::recording() const {
    return recorder_.recording() || (audio_ != nullptr && audio_->capturingWav());
}

void WindowCommands::advance(const pc::Pc& pc, std::uint64_t showUs) { recorder_.advanceTo(pc, showUs); }

std::optional<std::uint64_t> WindowCommands::nextDueUs() const {
    if (!recorder_.recording()) return std::nullopt;
    return recorder_.nextFrameUs();
}

// The 4:3 picture as the window shows it, and beside it the raw one as --snap writes it. Both
// take the number after the highest of either name, so neither replaces an older capture.
void WindowCommands::saveScreenshot(const pc::Pc& pc, std::uint64_t showUs) {
    std::string scaledPath, rawPath, error;
    pc::Image raw;
    pc::renderDisplay(pc, pc::BlinkPhase::at(showUs), raw);
    // Either call failing skips the writing and ends at the message below, with the reason in
    // error.
    if (nextCapturePath(kCaptureFolder, "image", ".png", scaledPath, error) &&
        nextCapturePath(kCaptureFolder, "image", "-raw.png", rawPath, error)) {
        const std::string stem = std::string(kCaptureFolder) + "/image";
        // Takes the four characters after the stem from both names. Digits of equal width compare
        // as text in numeric order, so "0007" and "0012" give "0012" for the pair.
        const std::string number = std::max(scaledPath.substr(stem.size(), 4), rawPath.substr(stem.size(), 4));
        scaledPath = stem + number + ".png";
        rawPath = stem + number + "-raw.png";
        if (writePng(rt::fourByThreePicture(raw), scaledPath, error) && writePng(raw, rawPath, error)) {
            std::fprintf(stderr, "loader: wrote %s and %s\n", scaledPath.c_str(), rawPath.c_str());
            return;
        }
    }
    std::fprintf(stderr, "loader: screenshot: %s\n", error.c_str());
}

void WindowCommands::toggleSoundRecording() {
    if (audio_ == nullptr) {
        std::fprintf(stderr, "loader: no sound output to record\n");
        return;
    }
    if (audio_->capturingWav()) {
        audio_->stopWavCapture();
        std::fprintf(stderr, "loader: sound recording stopped: %s\n", soundPath_.c_str());
        return;
    }
    std::string path, error;
    if (nextCapturePath(kCaptureFolder, "audio", ".wav", path, error) && audio_->startWavCapture(path, error)) {
        std::fprintf(stderr, "loader: recording sound to %s\n", path.c_str());
        // Remembered only once the capture has started, for the message printed when it is
        // stopped.
        soundPath_ = path;
        return;
    }
    std::fprintf(stderr, "loader: sound recording: %s\n", error.c_str());
}

void WindowCommands::toggleVideoRecording(const pc::Pc& pc, std::uint64_t showUs) {
    if (recorder_.recording()) {
        recorder_.stop(pc, showUs);
        return;
    }
    std::string path, error;
    // The recorder starts only if a path was found; whichever step fails leaves its reason in
    // error.
    if (nextCapturePath(kCaptureFolder, "video", ".mkv", path, error) && recorder_.start(path, showUs, error)) {
        std::fprintf(stderr, "loader: recording video to %s\n", path.c_str());
        return;
    }
    std::fprintf(stderr, "loader: video recording: %s\n", error.c_str());
}

void WindowCommands::toggleMute() {
    // Flips what muted() reports rather than the field, so the device's current state is the one
    // reversed. Without a device the choice is still kept in muted_.
    muted_ = !muted();
    if (audio_ != nullptr) audio_->setMuted(muted_);
}

}  // namespace host
