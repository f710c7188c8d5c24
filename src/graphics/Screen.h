#pragma once

#include <cstdint>

namespace show {

inline constexpr std::uint16_t kPictureBytes = 64000;

// Mode 13h, the off-screen buffer and the show's colours.
void initgraphics();

}  // namespace show
