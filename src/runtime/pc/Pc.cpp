/*
 * Answers the PC's port reads and writes and sets up its video modes over plain memory and
 * registers. A port access reaches either the OPL bus or the DAC, while a mode switch homes the
 * cursor, wipes one surface and loads that mode's palette. An OPL write takes two steps, register
 * number first and value second, and the number stays selected until another replaces it.
 */
#include "runtime/pc/Pc.h"

#include <array>
#include <algorithm>

extern const std::array<std::uint8_t, 128 * 8> biosFont8x8;

namespace pc {
namespace {

constexpr std::array<Dac::Rgb, 16> kEgaColours = {{
    {0, 0, 0}, {0, 0, 42}, {0, 42, 0}, {0, 42, 42}, {42, 0, 0}, {42, 0, 42}, {42, 21, 0}, {42, 42, 42},
    {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63}, {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
}};

constexpr std::array<std::uint8_t, 16> kGreyRamp = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};

// The VGA BIOS's hue tables, entries 32..247: three intensities, each in three
// saturations, each a run of 24 hues from blue through red, yellow and green.
// A run is built from five levels, lowest to highest.
constexpr std::array<std::array<std::uint8_t, 5>, 9> kHueLevels = {{
    {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
    {0, 7, 14, 21, 28}, {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
    {0, 4, 8, 12, 16}, {8, 10, 12, 14, 16}, {11, 12, 13, 15, 16},
}};
// Level numbers (0..4) of red, green and blue for each of the 24 hues.
constexpr std::array<std::array<std::uint8_t, 3>, 24> kHueSteps = {{
    {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},
    {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},
    {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4},
}};

}  // namespace

// The mode member already starts as text, so page and palette are filled just as setMode does for
// it. The font's 1024 bytes end at FE6Dh, inside the segment.
Pc::Pc() {
    std::copy(biosFont8x8.begin(), biosFont8x8.end(), rom.bytes.begin() + kBiosFontOffset);
    text.fill(0x20, 0x07);
    loadTextPalette();
}

void Pc::out(std::uint16_t port, std::uint8_t value) {
    switch (port) {
        case kOplAddressPort: oplSelected = value; break;
        case kOplDataPort:
            if (opl != nullptr) opl->writeRegister(oplSelected, value);
            break;
        case kDacReadIndexPort: dac.selectRead(value); break;
        case kDacWriteIndexPort: dac.selectWrite(value); break;
        case kDacDataPort: dac.writeData(value); break;
        default: break;
    }
}

std::uint8_t Pc::in(std::uint16_t port) {
    switch (port) {
        // With no bus attached the status reads 0xFF, the same as a port not handled here.
        case kOplAddressPort: return opl != nullptr ? opl->readStatus() : 0xFF;
        case kDacWriteIndexPort: return dac.writeIndex;
        case kDacDataPort: return dac.readData();
        default: return 0xFF;
    }
}

void Pc::setMode(VideoMode newMode) {
    mode = newMode;
    cursorColumn = 0;
    cursorRow = 0;
    cursorShape = kUnderlineCursor;
    // Only the surface switched to is wiped; the other keeps its bytes.
    if (newMode == VideoMode::Graphics320x200) {
        graphics.clear();
        loadGraphicsPalette();
    } else {
        text.fill(0x20, 0x07);
        loadTextPalette();
    }
}

void Pc::loadGraphicsPalette() {
    for (int i = 0; i < 16; ++i) dac.colours[i] = kEgaColours[i];
    for (int i = 0; i < 16; ++i) dac.colours[16 + i] = {kGreyRamp[i], kGreyRamp[i], kGreyRamp[i]};
    int index = 32;
    // Nine rows of 24 hues fill entries 32..247. The first row with step {1, 0, 4} gives {16, 0,
    // 63}.
    for (const auto& levels : kHueLevels) {
        for (const auto& step : kHueSteps) {
            dac.colours[index++] = {levels[step[0]], levels[step[1]], levels[step[2]]};
        }
    }
    // index is 248 here, so the last eight entries turn black.
    for (; index < 256; ++index) dac.colours[index] = {0, 0, 0};
}

// Writes entries 0..63 only; the rest keep what was loaded before.
void Pc::loadTextPalette() {
    // The EGA's 64 colours: bits 2/1/0 give two thirds of red/green/blue, bits 5/4/3 one third.
    for (int i = 0; i < 64; ++i) {
        const auto bit = [i](int n) { return static_cast<std::uint8_t>((i >> n) & 1); };
        // Entry 20 (binary 010100) has bits 2 and 4 set, giving {42, 21, 0}: the brown that
        // kTextColourToDac picks for colour 6.
        dac.colours[i] = {static_cast<std::uint8_t>(42 * bit(2) + 21 * bit(5)),
                          static_cast<std::uint8_t>(42 * bit(1) + 21 * bit(4)),
                          static_cast<std::uint8_t>(42 * bit(0) + 21 * bit(3))};
    }
}

}  // namespace pc
