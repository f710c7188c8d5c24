#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace rt {

// The BIOS keyboard word (scan code << 8 | ASCII) for a key of the page, named by its
// KeyboardEvent.code, with the modifier bits of PageBridge.h; nothing when the BIOS gives none.
std::optional<std::uint16_t> biosKeyForCode(std::string_view code, int modifiers);
// Shift, Ctrl, Alt and the locks: they change what other keys give, and give nothing themselves.
bool isModifierCode(std::string_view code);

}  // namespace rt
