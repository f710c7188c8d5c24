/*
 * Routes a run's OPL writes to the outputs the options ask for and completes those outputs at the
 * end. open creates the sinks, attach hands the tap plain pointers to them, and finish closes what
 * was opened. Where a start point is set, a gate stands before the live sound and the DRO writer,
 * and the tap gets the gate in place of the sink. A --wav file takes one of three routes, chosen
 * by whether a device opened and whether the run is headless.
 */
#include "runtime/host/SoundOutputs.h"

#include <cstdio>

#include "runtime/realtime/MonotonicClock.h"

namespace host {
namespace {

// Enough for the last register writes of a run to reach the speaker.
constexpr int kDrainMs = 200;

void report(const char* option, const std::string& message) {
    if (!message.empty()) std::fprintf(stderr, "loader: %s: %s\n", option, message.c_str());
}

}  // namespace

// The sound device is tried before --wav is looked at, since audio_ decides which route the WAV
// takes. A device that does not open costs only a warning; a file that does not open ends the call
// with false.
bool SoundOutputs::open(const Options& options, rt::LiveHost* live, std::string& error) {
    if (!options.droPath.empty()) {
        dro_ = std::make_unique<rt::DroWriter>();
        if (!dro_->open(options.droPath, error)) {
            error = "--dro: " + error;
            return false;
        }
        if (options.startUs) {
            droGate_ = std::make_unique<rt::OplStartGate>(*dro_, *options.startUs, rt::OplStartGate::Clock::FromStart);
        }
    }
    if (live != nullptr) {
        std::string warning;
        audio_ = live->openSound(warning);
        if (!audio_) std::fprintf(stderr, "loader: warning: %s\n", warning.c_str());
        // Nothing is heard before the start point; from there on the chip sounds as the run left it.
        if (audio_ && options.startUs) {
            audioGate_ = std::make_unique<rt::OplStartGate>(*audio_, *options.startUs, rt::OplStartGate::Clock::Run);
        }
    }
    if (!options.wavPath.empty()) {
        if (audio_) {
            liveWav_ = true;
            // What the speaker plays, from the start point on.
            if (options.startUs) {
                // Kept for beginLive to start. liveWav_ is already true by then, so beginLive
                // takes it back if the start fails.
                pendingWavPath_ = options.wavPath;
            } else if (!startLiveWav(options.wavPath, error)) {
                return false;
            }
        } else if (options.headless) {
            // The exact render of the writes on the run's virtual clock.
            wavRender_ = std::make_unique<rt::WavRender>();
            if (!wavRender_->open(options.wavPath, error)) {
                error = "--wav: " + error;
                return false;
            }
            if (options.startUs) wavRender_->beginAtSample(rt::OplRenderer::sampleAt(*options.startUs));
        } else {
            // The window without a device: the same render on real time, off the show's thread.
            backgroundWav_ = std::make_unique<rt::BackgroundWavRender>();
            if (!backgroundWav_->open(options.wavPath, error)) {
                error = "--wav: " + error;
                return false;
            }
            if (options.startUs) backgroundWav_->beginAtSample(rt::OplRenderer::sampleAt(*options.startUs));
        }
    }
    return true;
}

// The tap holds raw pointers, so the sinks must outlive its use of them, and startAgain, which
// replaces audioGate_, calls for attaching afresh.
void SoundOutputs::attach(rt::OplTap& tap) {
    if (audioGate_) {
        tap.sinks.push_back(audioGate_.get());
    } else if (audio_) {
        tap.sinks.push_back(audio_.get());
    }
    if (wavRender_) tap.sinks.push_back(wavRender_.get());
    if (backgroundWav_) tap.sinks.push_back(backgroundWav_.get());
    if (droGate_) {
        tap.sinks.push_back(droGate_.get());
    } else if (dro_) {
        tap.sinks.push_back(dro_.get());
    }
}

bool SoundOutputs::beginLive(std::string& error) {
    if (audioGate_) audioGate_->open();
    if (pendingWavPath_.empty()) return true;
    // Taking the path out makes a later call open the gate only; the clear is needed because a
    // moved-from string may hold anything.
    const std::string path = std::move(pendingWavPath_);
    pendingWavPath_.clear();
    if (startLiveWav(path, error)) return true;
    liveWav_ = false;
    return false;
}

bool SoundOutputs::startLiveWav(const std::string& path, std::string& error) {
    if (playedWav_.start(*audio_, path, rt::monotonicUs(), error)) return true;
    error = "--wav: " + error;
    return false;
}

void SoundOutputs::startAgain() {
    if (!audio_) return;
    audio_->restart();
    // Made even when the run began without a start point, because startAt does nothing while
    // audioGate_ is null.
    audioGate_ = std::make_unique<rt::OplStartGate>(*audio_, rt::OplStartGate::kNotYet, rt::OplStartGate::Clock::Run);
}

void SoundOutputs::startAt(std::uint64_t startUs) {
    if (audioGate_) audioGate_->startAt(startUs);
}

bool SoundOutputs::finish(std::uint64_t endUs) {
    bool complete = true;
    std::string message;
    if (audio_) {
        // Drained before the capture stops, so that the last writes are still played into the
        // file.
        audio_->drain(kDrainMs);
        if (liveWav_ && !playedWav_.stop(rt::monotonicUs(), message)) {
            complete = false;
            if (message.empty()) message = "the capture was not written";
        }
        report("--wav", message);
        if (audio_->droppedWrites() != 0) {
            std::fprintf(stderr, "loader: warning: %llu sound register writes were dropped\n",
                         static_cast<unsigned long long>(audio_->droppedWrites()));
        }
    }
    if (wavRender_) {
        message.clear();
        // finish stands left of && so that it runs even when an earlier output has failed.
        complete = wavRender_->finish(endUs, message) && complete;
        report("--wav", message);
    }
    if (backgroundWav_) {
        message.clear();
        complete = backgroundWav_->finish(endUs, message) && complete;
        report("--wav", message);
    }
    if (dro_) {
        message.clear();
        // A gated DRO has its own time, so the gate converts the run's end first.
        complete = dro_->finish(droGate_ ? droGate_->outputUs(endUs) : endUs, message) && complete;
        report("--dro", message);
    }
    return complete;
}

}  // namespace host
