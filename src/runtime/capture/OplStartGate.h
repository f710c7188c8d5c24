#pragma once

#include <cstdint>

#include "runtime/sound/OplRegisterFile.h"
#include "runtime/sound/OplSink.h"

namespace rt {

// Hands a sound output the writes from startUs on: first the chip's registers as the run
// left them by then (each one written so far, the key-on registers last, so a note that is
// sounding starts again), then every later write.
class OplStartGate final : public OplSink {
public:
    // FromStart: times count from startUs, as a capture that begins there counts them.
    enum class Clock { Run, FromStart };

    OplStartGate(OplSink& next, std::uint64_t startUs, Clock clock)
        : next_(next), startUs_(startUs), shiftUs_(clock == Clock::FromStart ? startUs : 0) {}

    void oplWrite(std::uint64_t timeUs, std::uint8_t reg, std::uint8_t value) override {
        if (timeUs < startUs_) {
            registers_.write(reg, value);
            return;
        }
        open();
        next_.oplWrite(timeUs - shiftUs_, reg, value);
    }

    // The start point, found once the run gets there (a jump's scene): until then every write
    // only sets up the registers.
    static constexpr std::uint64_t kNotYet = UINT64_MAX;
    void startAt(std::uint64_t startUs) { startUs_ = startUs; }

    // The output's time for the run's timeUs.
    std::uint64_t outputUs(std::uint64_t timeUs) {
        open();
        return timeUs > shiftUs_ ? timeUs - shiftUs_ : 0;
    }

    // The start point is here: the chip's registers go out now.
    void open() {
        if (open_) return;
        open_ = true;
        registers_.replay(next_, startUs_ - shiftUs_);
    }

private:
    OplSink& next_;
    std::uint64_t startUs_;
    std::uint64_t shiftUs_;
    bool open_ = false;
    OplRegisterFile registers_;
};

}  // namespace rt
