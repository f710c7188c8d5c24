#include "runtime/sound/Opl2Chip.h"

#include "runtime/sound/core/OplRest.h"

namespace rt {

struct Opl2Chip::Core {
    opl3_chip chip{};
    OplRest rest{};
};

Opl2Chip::Opl2Chip() : core_(std::make_unique<Core>()) { reset(); }
Opl2Chip::~Opl2Chip() = default;
Opl2Chip::Opl2Chip(Opl2Chip&&) noexcept = default;
Opl2Chip& Opl2Chip::operator=(Opl2Chip&&) noexcept = default;

void Opl2Chip::reset() {
    OPL3_Reset(&core_->chip, kOplSampleRateHz);
    OplRest_reset(&core_->rest);
}

void Opl2Chip::writeRegister(std::uint8_t reg, std::uint8_t value) {
    // The OPL3 core stays in its OPL2-compatible mode: only the first register bank is ever written.
    OPL3_WriteReg(&core_->chip, reg, value);
    OplRest_written(&core_->rest, &core_->chip, reg);
}

std::int16_t Opl2Chip::generateSample() {
    Bit16s frame[2] = {0, 0};
    OplRest_generate(&core_->rest, &core_->chip, frame);
    return frame[0];
}

}  // namespace rt
