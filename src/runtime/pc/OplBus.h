#pragma once

#include <cstdint>

namespace pc {

// Whatever stands behind ports 388h/389h: it takes register writes and
// answers status reads. The PC hands it the register last selected at 388h.
class OplBus {
public:
    virtual ~OplBus() = default;
    virtual void writeRegister(std::uint8_t reg, std::uint8_t value) = 0;
    virtual std::uint8_t readStatus() = 0;
};

}  // namespace pc
