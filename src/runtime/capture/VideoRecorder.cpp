#include "runtime/capture/VideoRecorder.h"

#include <cstdio>

#include "runtime/capture/CaptureNumbering.h"
#include "runtime/capture/OutputFile.h"

namespace host {
namespace {

constexpr std::uint8_t kFirstKeyOnRegister = 0xB0;
constexpr std::uint8_t kLastKeyOnRegister = 0xB8;

std::uint64_t frameTimeUs(std::uint64_t frame) {
    return (frame * 1'000'000 + VideoEncoder::kFramesPerSecond - 1) / VideoEncoder::kFramesPerSecond;
}

}  // namespace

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

bool VideoRecorder::start(const std::string& path, std::uint64_t nowUs, std::string& error,
                          VideoEncoder::Pacing pacing, bool reservedName) {
    auto encoder = std::make_unique<VideoEncoder>();
    if (!encoder->start(path, rt::kOplSampleRateHz, error, pacing)) return false;
    encoder_ = std::move(encoder);
    reservedName_ = reservedName;
    startUs_ = nowUs;
    frames_ = 0;
    tracker_.invalidate();
    picture_.reset();
    // A fresh chip, brought to where the show's chip is now; the key-on registers last.
    sound_ = std::make_unique<rt::OplRenderer>();
    if (chipTouched_) {
        for (int reg = 1; reg < 256; ++reg) {
            if (reg < kFirstKeyOnRegister || reg > kLastKeyOnRegister) {
                sound_->oplWrite(0, static_cast<std::uint8_t>(reg), registers_[reg]);
            }
        }
        for (int reg = kFirstKeyOnRegister; reg <= kLastKeyOnRegister; ++reg) {
            sound_->oplWrite(0, static_cast<std::uint8_t>(reg), registers_[reg]);
        }
    }
    return true;
}

std::uint64_t VideoRecorder::nextFrameUs() const { return startUs_ + frameTimeUs(frames_); }

void VideoRecorder::oplWrite(std::uint64_t timeUs, std::uint8_t reg, std::uint8_t value) {
    registers_[reg] = value;
    chipTouched_ = true;
    if (sound_) sound_->oplWrite(timeUs >= startUs_ ? timeUs - startUs_ : 0, reg, value);
}

void VideoRecorder::addFrame(const pc::Pc& pc, std::uint64_t frameUs) {
    const auto& changed = tracker_.update(pc, pc::BlinkPhase::at(frameUs));
    if (!changed.empty() || !picture_) picture_ = std::make_shared<const pc::Image>(tracker_.picture());
    sound_->renderUntil(frameUs - startUs_);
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
    sound_->renderUntil(timeUs - startUs_);
    encoder_->addFrame(nullptr, sound_->takeSamples());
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

}  // namespace host
