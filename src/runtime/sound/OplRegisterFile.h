#pragma once

#include <array>
#include <cstdint>

#include "runtime/sound/OplSink.h"

namespace rt {

// The chip's registers as a run has written them, to set up another chip in the same state:
// a capture that begins in the middle of a run starts from it.
class OplRegisterFile {
public:
    void write(std::uint8_t reg, std::uint8_t value) {
        values_[reg] = value;
        written_[reg] = true;
    }

    // Writes each register written so far to sink at timeUs, the key-on registers last, so a note
    // that is sounding starts again on a chip set up as this one.
    void replay(OplSink& sink, std::uint64_t timeUs) const {
        for (unsigned reg = 0; reg < values_.size(); ++reg) {
            if (reg < kFirstKeyOn || reg > kLastKeyOn) put(sink, timeUs, reg);
        }
        for (unsigned reg = kFirstKeyOn; reg <= kLastKeyOn; ++reg) put(sink, timeUs, reg);
    }

private:
    static constexpr unsigned kFirstKeyOn = 0xB0;
    static constexpr unsigned kLastKeyOn = 0xB8;

    void put(OplSink& sink, std::uint64_t timeUs, unsigned reg) const {
        if (written_[reg]) sink.oplWrite(timeUs, static_cast<std::uint8_t>(reg), values_[reg]);
    }

    std::array<std::uint8_t, 256> values_{};
    std::array<bool, 256> written_{};
};

}  // namespace rt
