/*
 * Renders samples lazily, catching up to each write's time before applying it.
 */
#include "runtime/sound/OplRenderer.h"

#include <utility>

namespace rt {

void OplRenderer::oplWrite(std::uint64_t timeUs, std::uint8_t reg, std::uint8_t value) {
    renderUntil(timeUs);
    chip_.writeRegister(reg, value);
}

void OplRenderer::renderUntil(std::uint64_t timeUs) { renderUntilSample(sampleAt(timeUs)); }

void OplRenderer::renderUntilSample(std::uint64_t target) {
    // A time already rendered adds nothing, so such a write lands at the current sample.
    if (target <= rendered_) return;
    samples_.reserve(samples_.size() + static_cast<std::size_t>(target - rendered_));
    for (; rendered_ < target; ++rendered_) samples_.push_back(chip_.generateSample());
}

std::vector<std::int16_t> OplRenderer::takeSamples() {
    std::vector<std::int16_t> taken;
    // Leaves samples_ empty while rendered_ keeps counting, so later times still map correctly.
    taken.swap(samples_);
    return taken;
}

}  // namespace rt
