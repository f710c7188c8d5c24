/*
 * Turns the show's clock, display and register writes into encoder input. start() opens an encoder
 * and clears the state of the previous recording; after that oplWrite() feeds the recording's own
 * chip, onScene() collects chapters, and advanceTo() and stop() hand over the frames that are due.
 * Registers and the current scene are followed even with no encoder, since the next recording
 * begins from them. A stopped encoder moves to closing_, where reportFinished() or finishAll()
 * collects its result.
 */
#include "runtime/capture/VideoRecorder.h"

#include <cstdio>

#include "runtime/capture/CaptureNumbering.h"
#include "runtime/capture/OutputFile.h"

namespace rt {
namespace {

// Rounded up, and worked out from the frame number so that rounding never adds up: at 70 frames a
// second frame 1 is at 14286 us and frame 70 at exactly 1000000.
std::uint64_t frameTimeUs(std::uint64_t frame) {
    return (frame * 1'000'000 + VideoEncoder::kFramesPerSecond - 1) / VideoEncoder::kFramesPerSecond;
}

}  // namespace

// A recording still under way is closed as it stands, without stop()'s last sound and chapters,
// and then waited for.
VideoRecorder::~VideoRecorder() {
    if (encoder_) {
        encoder_->close();
        closing_.push_back({std::move(encoder_), reservedName_});
    }
    finishAll();
}

bool VideoRecorder::check(const std::string& path, std::string& error, int& exitCode) {
    exitCode = 2;
    if (VideoEncoder::containerFor(path) == nullptr) {
        error = "'" + path + "' must end in .mp4 or .mkv";
        return false;
    }
    if (!OutputFile::probe(path, error)) return false;
    std::string program;
    if (!VideoEncoder::findFfmpeg(program, error)) {
        exitCode = 1;
        return false;
    }
    return true;
}

bool VideoRecorder::start(const std::string& path, std::uint64_t startUs, std::string& error,
                          VideoEncoder::Pacing pacing, bool reservedName) {
    // Kept local until it has started, so a failure leaves the recorder's state as it was.
    auto encoder = std::make_unique<VideoEncoder>();
    if (!encoder->start(path, rt::kOplSampleRateHz, error, pacing)) return false;
    encoder_ = std::move(encoder);
    reservedName_ = reservedName;
    startUs_ = startUs;
    frames_ = 0;
    tracker_.invalidate();
    picture_.reset();
    sound_.reset();
    chapters_.clear();
    if (scene_) chapters_.push_back({0, std::string(rt::sceneName(*scene_))});
    chapterBeforeStart_ = scene_.has_value();
    return true;
}

rt::OplRenderer& VideoRecorder::chip() {
    if (sound_) return *sound_;
    // A fresh chip with the show's registers.
    sound_ = std::make_unique<rt::OplRenderer>();
    // Writes from before the recording's first moment reached only registers_, so replaying them
    // at time 0 gives the chip its starting state.
    registers_.replay(*sound_, 0);
    return *sound_;
}

std::uint64_t VideoRecorder::nextFrameUs() const { return startUs_ + frameTimeUs(frames_); }

void VideoRecorder::oplWrite(std::uint64_t timeUs, std::uint8_t reg, std::uint8_t value) {
    // The chip comes before registers_: if this write creates it, the replay must not already
    // contain the write.
    if (encoder_ && timeUs >= startUs_) chip().oplWrite(timeUs - startUs_, reg, value);
    registers_.write(reg, value);
}

void VideoRecorder::onScene(std::uint64_t nowUs, rt::Scene scene) {
    scene_ = scene;
    if (!encoder_) return;
    // The first frame at or after the scene's ms: the run's clock in whole ms, as the show waits.
    std::uint64_t frame = 0;
    if (nowUs > startUs_) {
        const std::uint64_t sinceUs = (nowUs - startUs_) / 1000 * 1000;
        // The division can land one frame early: 50 ms gives 3, which is at 42858 us, so the loop
        // moves on to frame 4 at 57143 us.
        frame = sinceUs * VideoEncoder::kFramesPerSecond / 1'000'000;
        while (frameTimeUs(frame) < sinceUs) ++frame;
    }
    const VideoChapter chapter{frame, std::string(rt::sceneName(scene))};
    // Before the recording's first moment only the last scene counts: the video begins in it.
    if (nowUs < startUs_ || (chapterBeforeStart_ && chapter.frame == 0)) chapters_.clear();
    chapterBeforeStart_ = nowUs < startUs_;
    chapters_.push_back(chapter);
}

void VideoRecorder::addFrame(const pc::Pc& pc, std::uint64_t frameUs) {
    const auto& changed = tracker_.update(pc, pc::BlinkPhase::at(frameUs));
    // A changed picture gets a new copy, because the encoder may still share the old one; an
    // unchanged one is passed again.
    if (!changed.empty() || !picture_) picture_ = std::make_shared<const pc::Image>(tracker_.picture());
    chip().renderUntil(frameUs - startUs_);
    encoder_->addFrame(picture_, sound_->takeSamples());
    ++frames_;
}

void VideoRecorder::advanceTo(const pc::Pc& pc, std::uint64_t timeUs) {
    if (!encoder_) return;
    while (nextFrameUs() < timeUs) addFrame(pc, nextFrameUs());
}

void VideoRecorder::stop(const pc::Pc& pc, std::uint64_t timeUs) {
    if (!encoder_) return;
    while (nextFrameUs() <= timeUs) addFrame(pc, nextFrameUs());
    // A stop before startUs_ renders to 0, as the unsigned difference would wrap.
    chip().renderUntil(timeUs > startUs_ ? timeUs - startUs_ : 0);
    encoder_->addFrame(nullptr, sound_->takeSamples());
    encoder_->setChapters(std::move(chapters_));
    chapters_.clear();
    encoder_->close();
    closing_.push_back({std::move(encoder_), reservedName_});
    sound_.reset();
}

void VideoRecorder::report(Stopped& stopped) {
    std::string error;
    if (stopped.encoder->wait(error)) {
        std::fprintf(stderr, "loader: wrote %s\n", shownName(stopped.encoder->path()).c_str());
        return;
    }
    std::fprintf(stderr, "loader: %s\n", error.c_str());
    failed_ = true;
    if (stopped.reservedName) releaseCapturePath(stopped.encoder->path());
}

void VideoRecorder::reportFinished() {
    std::erase_if(closing_, [this](Stopped& stopped) {
        if (!stopped.encoder->finished()) return false;
        report(stopped);
        return true;
    });
}

bool VideoRecorder::finishAll() {
    for (Stopped& stopped : closing_) report(stopped);
    closing_.clear();
    return !failed_;
}

}  // namespace rt
