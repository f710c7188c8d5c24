#pragma once

#include <cstdint>

#include "runtime/dos/FarPtr.h"
#include "runtime/pc/MemoryMap.h"

namespace show {

// The graphics screen in mode 13h; pixel (x, y) at offset y * 320 + x, offsets wrap at 65,536.
inline constexpr std::uint16_t kScreenSegment = pc::kGraphicsSegment;
// The text screen: cell i's character at offset 2 * i, its attribute at 2 * i + 1.
using pc::kTextSegment;
// The BIOS 8x8 character set for codes 0..127: 8 bytes a character, top row first.
using pc::kBiosFontOffset;
using pc::kBiosSegment;

// The 16-bit offset of pixel (column, row) of a 320-byte-wide surface, wrapped as the PC computes it.
constexpr std::uint16_t pixelOffset(int column, int row) { return static_cast<std::uint16_t>(row * 320 + column); }

inline FarPtr screenAt(std::uint16_t offset) { return FarPtr{kScreenSegment, offset}; }

}  // namespace show
