#pragma once

#include <cstdint>

namespace pc {

// Where the PC's surfaces sit in real-mode memory, as the show and the PC both name them.
inline constexpr std::uint16_t kGraphicsSegment = 0xA000;
inline constexpr std::uint16_t kTextSegment = 0xB800;
// Where DOS puts the program's heap; the off-screen buffer lives there.
inline constexpr std::uint16_t kHeapSegment = 0x2A3C;
inline constexpr std::uint16_t kBiosSegment = 0xF000;
// The BIOS's 8x8 character set for codes 0..127, 8 bytes a character, top row first, in ROM at F000h:FA6Eh.
inline constexpr std::uint16_t kBiosFontOffset = 0xFA6E;

}  // namespace pc
