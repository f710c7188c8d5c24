#pragma once

#include <cstdint>

namespace rt {

// Receives every register write to the OPL2 chip with the moment it was made.
class OplSink {
public:
    virtual ~OplSink() = default;
    virtual void oplWrite(std::uint64_t timeUs, std::uint8_t reg, std::uint8_t value) = 0;
};

}  // namespace rt
