#pragma once

#include <cstdint>

namespace rt {

// How the picture is enlarged to the window: sharp is nearest at the largest
// whole factor and smooth only for the rest, so pixels stay square-edged
// without the uneven widths plain nearest gives at odd sizes.
enum class ScalingMode : std::uint8_t { Sharp, Nearest, Smooth };

}  // namespace rt
