#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "runtime/pc/KeyTable.h"

namespace rt {

// The BIOS keyboard word (scan code << 8 | ASCII) for a key of the page, named by its
// KeyboardEvent.code, with the modifier bits of PageBridge.h; nothing when the BIOS gives none.
std::optional<std::uint16_t> biosKeyForCode(std::string_view code, int modifiers);
// The PC keyboard's key of this KeyboardEvent.code, if it has one.
std::optional<pc::Key> pcKeyForCode(std::string_view code);
// Shift, Ctrl, Alt and the locks: they change what other keys give, and give nothing themselves.
bool isModifierCode(std::string_view code);

}  // namespace rt
