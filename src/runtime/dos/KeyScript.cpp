/*
 * Turns a text of timed key presses into the BIOS key codes the show will read. parseKeyScript
 * cuts the text at commas, splits each item at its first colon into a time and a key name, and
 * hands the name to keyByName, which tries the fixed names, then F1 to F10, then a single
 * character. The first bad item ends the parse with a message and no keys, so a caller gets the
 * whole script or nothing.
 */
#include "runtime/dos/KeyScript.h"

#include <array>
#include <cctype>
#include <charconv>
#include <string>

namespace rt {
namespace {

struct NamedKey {
    std::string_view name;
    std::uint16_t code;
};

constexpr std::array<NamedKey, 9> kNamedKeys = {{
    {"esc", 0x011B}, {"enter", 0x1C0D}, {"space", 0x3920}, {"tab", 0x0F09}, {"backspace", 0x0E08},
    {"up", 0x4800}, {"down", 0x5000}, {"left", 0x4B00}, {"right", 0x4D00},
}};

// F1 to F10 have consecutive scan codes, so the rest are reached by adding to this one.
constexpr std::uint8_t kScanF1 = 0x3B;

// Set-1 scan codes of the US keyboard for ASCII 20h..7Eh; the shifted and the plain
// character of a key share its scan code.
constexpr std::array<std::uint8_t, 95> kScanOfAscii = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // 20-2F
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 30-3F
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // 40-4F
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // 50-5F
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // 60-6F
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // 70-7E
};

// The character must lie in 20h..7Eh, since it indexes the table with no check here; keyByName
// tests the range first. 'H' (48h) finds scan code 23h and gives 0x2348, while 'h' gives 0x2368.
BiosKey printable(char ch) {
    const auto ascii = static_cast<std::uint8_t>(ch);
    return {static_cast<std::uint16_t>(kScanOfAscii[ascii - 0x20] << 8 | ascii), false};
}

}  // namespace

std::optional<BiosKey> keyByName(std::string_view typed) {
    // A name is one of any case ("Enter", "F1"); a single character is itself ('H' is not 'h').
    std::string lower(typed);
    // Only longer names are folded to lower case; folding a single character would turn 'H' into
    // 'h' and change its ASCII byte.
    if (lower.size() > 1) {
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    }
    const std::string_view name = lower;
    for (const auto& named : kNamedKeys) {
        if (named.name == name) return BiosKey{named.code, false};
    }
    // The code is zero because the flag carries the meaning; delivery sets the flag and pushes the
    // zero as well.
    if (name == "break") return BiosKey{0x0000, true};
    if (name == "comma") return printable(',');
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'f') {
        int n = 0;
        const auto [end, ec] = std::from_chars(name.data() + 1, name.data() + name.size(), n);
        // The number must fill the rest of the name and have no leading zero, so "f1x", "f0" and
        // "f01" are refused. "f10" gives (0x3B + 9) << 8 = 0x4400, whose zero ASCII byte marks a
        // key without a character.
        if (ec == std::errc() && end == name.data() + name.size() && n >= 1 && n <= 10 && name[1] != '0') {
            return BiosKey{static_cast<std::uint16_t>((kScanF1 + n - 1) << 8), false};
        }
    }
    // Space and comma are left out, so they can be given only as "space" and "comma"; a comma
    // would end the item in a script.
    if (name.size() == 1 && name[0] >= 0x21 && name[0] <= 0x7E && name[0] != ',') return printable(name[0]);
    return std::nullopt;
}

std::optional<std::vector<ScriptedKey>> parseKeyScript(std::string_view script, std::string& error) {
    std::vector<ScriptedKey> keys;
    // An empty script is valid and means no keys, unlike an empty item between or after commas.
    if (script.empty()) return keys;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = script.find(',', start);
        const std::string_view item = script.substr(start, comma == std::string_view::npos ? script.npos : comma - start);
        // The first colon divides the item, so "5::" is the colon key at 5 ms.
        const std::size_t colon = item.find(':');
        std::string shown(1, '\'');
        shown.append(item).push_back('\'');
        if (item.empty()) {
            error = "empty item in key script";
            return std::nullopt;
        }
        if (colon == std::string_view::npos || colon == 0) {
            error = "key script item " + shown + " is not MS:KEY";
            return std::nullopt;
        }
        std::uint64_t timeMs = 0;
        const auto [end, ec] = std::from_chars(item.data(), item.data() + colon, timeMs);
        // The digits must reach right up to the colon; a sign, a space or a number too large for
        // 64 bits also ends here.
        if (ec != std::errc() || end != item.data() + colon) {
            error = "key script item " + shown + " has a bad time";
            return std::nullopt;
        }
        if (timeMs > kLatestScriptMs) {
            error = "key script item " + shown + " has a time past " + std::to_string(kLatestScriptMs) + " ms (115 days)";
            return std::nullopt;
        }
        const auto key = keyByName(item.substr(colon + 1));
        if (!key) {
            error = "key script item " + shown + " names no key (" + std::string(kKeyNamesHelp) + ")";
            return std::nullopt;
        }
        // Delivery walks the list once from front to back, so times may repeat but never go down.
        if (!keys.empty() && timeMs < keys.back().timeMs) {
            error = "key script item " + shown + " comes before the time of the item before it";
            return std::nullopt;
        }
        keys.push_back({timeMs, *key});
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return keys;
}

}  // namespace rt
