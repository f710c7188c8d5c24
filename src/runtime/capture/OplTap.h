#pragma once

#include <cstdint>
#include <vector>

#include "runtime/dos/MachineObserver.h"
#include "runtime/sound/OplSink.h"

namespace rt {

// Hands the run's OPL2 register writes to everything that hears the chip: the live
// sound, a WAV render, a DRO capture, a video recording.
class OplTap final : public rt::MachineObserver {
public:
    std::vector<rt::OplSink*> sinks;
    void onOplWrite(std::uint64_t nowUs, std::uint8_t reg, std::uint8_t value) override {
        for (rt::OplSink* sink : sinks) sink->oplWrite(nowUs, reg, value);
    }
};

}  // namespace rt
