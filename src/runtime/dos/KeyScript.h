#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

// One key of the PC's keyboard as the BIOS stores it: scan code << 8 | ASCII.
struct BiosKey {
    std::uint16_t code = 0;
    bool ctrlBreak = false;
};

// The latest time a script may name: times are kept in microseconds on 64 bits.
// The latest moment a script, a snapshot or --max-ms may name: 10^10 ms, about 115 days.
// Later ones could never be reached, and their microseconds would not fit the clock.
inline constexpr std::uint64_t kLatestScriptMs = 10'000'000'000;

// What a key script's KEY may be, for messages and the help.
inline constexpr const char* kKeyNamesHelp =
    "esc, enter, space, tab, backspace, up, down, left, right, f1 to f10, break, comma, "
    "or one printable character such as a, H or 7; names in any case";

struct ScriptedKey {
    std::uint64_t timeMs = 0;
    BiosKey key;
};

// Parses "MS:KEY,MS:KEY,...". On a malformed item returns nothing and says which in error.
std::optional<std::vector<ScriptedKey>> parseKeyScript(std::string_view script, std::string& error);

// The key a script name stands for ("esc", "f3", "A", ...), if any.
std::optional<BiosKey> keyByName(std::string_view name);

}  // namespace rt
