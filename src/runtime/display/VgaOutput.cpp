/*
 * Turns the video memory, palette and cursor into an RGB picture, and time into the on and off
 * phases of blinking. renderDisplay() converts mode 13h pixels directly and builds text mode from
 * renderTextCell(), which can also redraw a single cell in place. The phase is passed in, so the
 * drawing itself reads no clock.
 */
#include "runtime/display/VgaOutput.h"

#include <array>

// Sixteen bytes for each character, top line first, with the leftmost pixel in the highest bit.
extern const std::array<std::uint8_t, 256 * 16> vgaFont8x16;

namespace pc {

// Counts whole frames, starting with both phases on: the cursor is on in frames 0 to 7 and off in
// 8 to 15, characters are on in 0 to 15 and off in 16 to 31. The product fits 64 bits for over
// eight years of microseconds.
BlinkPhase BlinkPhase::at(std::uint64_t timeUs) {
    const std::uint64_t frame = timeUs * kFramesPerSecondTimes1000 / 1'000'000'000ull;
    return {((frame / 8) % 2) == 0, ((frame / 16) % 2) == 0};
}

std::uint64_t BlinkPhase::nextChangeUs(std::uint64_t timeUs) {
    constexpr std::uint64_t kFramesPerToggle = 8;
    const std::uint64_t frame = timeUs * kFramesPerSecondTimes1000 / 1'000'000'000ull;
    // The next multiple of 8 after the current frame, so frame 8 gives 16, not 8. Character
    // toggles fall on multiples of 16 and are covered as well. The division below rounds up: frame
    // 8 starts at 114145.5, so the answer is 114146.
    const std::uint64_t toggleFrame = (frame / kFramesPerToggle + 1) * kFramesPerToggle;
    // The first microsecond at which BlinkPhase::at reaches that frame.
    return (toggleFrame * 1'000'000'000ull + kFramesPerSecondTimes1000 - 1) / kFramesPerSecondTimes1000;
}

namespace {

// The VGA BIOS emulates CGA cursor shapes on its 16-line cells: an underline
// given as lines 6-7 of 8 is shown on lines 13-14.
void cursorLines(std::uint16_t shape, int& first, int& last) {
    int start = (shape >> 8) & 0x1F;
    int end = shape & 0x1F;
    // An empty range, first after last, is how no cursor is expressed; no line can lie within it.
    if ((shape & 0x2000) != 0 || start > end) {
        first = 1;
        last = 0;
        return;
    }
    if (end <= 7 && start <= 7) {
        if (start >= 4 && end == 7) {
            start = start + 7;
            end = 14;
        } else {
            start = start * 2;
            end = end * 2 + 1;
        }
    }
    first = start;
    last = end > 15 ? 15 : end;
}

}  // namespace

void renderTextCell(const Pc& pc, BlinkPhase phase, int column, int row, std::uint8_t* topLeft, int pitch) {
    const std::uint8_t ch = pc.text.character(column, row);
    const std::uint8_t attr = pc.text.attribute(column, row);
    const auto& fg = pc.dac.colours[kTextColourToDac[attr & 0x0F]];
    // Only three bits select the background, because the top bit of the attribute means blinking.
    const auto& bg = pc.dac.colours[kTextColourToDac[(attr >> 4) & 0x07]];
    const std::uint8_t fgRgb[3] = {dacTo8Bit(fg[0]), dacTo8Bit(fg[1]), dacTo8Bit(fg[2])};
    const std::uint8_t bgRgb[3] = {dacTo8Bit(bg[0]), dacTo8Bit(bg[1]), dacTo8Bit(bg[2])};
    const bool hidden = (attr & 0x80) != 0 && !phase.blinkOn;
    // Line-drawing characters C0h-DFh carry their 8th column into the 9th.
    const bool extendNinth = ch >= 0xC0 && ch <= 0xDF;

    int cursorFirst = 1;
    int cursorLast = 0;
    if (phase.cursorOn && column == pc.cursorColumn && row == pc.cursorRow) cursorLines(pc.cursorShape, cursorFirst, cursorLast);

    for (int line = 0; line < kTextCellHeight; ++line) {
        std::uint8_t bits = hidden ? 0 : vgaFont8x16[ch * kTextCellHeight + line];
        // Comes after the hiding, so the cursor shows even on a character that is blinked off.
        if (line >= cursorFirst && line <= cursorLast) bits = 0xFF;
        const bool ninth = (line >= cursorFirst && line <= cursorLast) || (extendNinth && (bits & 1) != 0);
        std::uint8_t* p = topLeft + line * pitch;
        for (int k = 0; k < 9; ++k) {
            const bool lit = k < 8 ? ((bits >> (7 - k)) & 1) != 0 : ninth;
            const std::uint8_t* c = lit ? fgRgb : bgRgb;
            p[k * 3 + 0] = c[0];
            p[k * 3 + 1] = c[1];
            p[k * 3 + 2] = c[2];
        }
    }
}

void renderDisplay(const Pc& pc, BlinkPhase phase, Image& out) {
    if (pc.mode == VideoMode::Graphics320x200) {
        out.width = 320;
        out.height = 200;
        out.rgb.resize(320 * 200 * 3);
        // Converting the 256 colours once saves doing it for each of the 64000 pixels.
        std::array<std::array<std::uint8_t, 3>, 256> lut{};
        for (int i = 0; i < 256; ++i) {
            for (int k = 0; k < 3; ++k) lut[i][k] = dacTo8Bit(pc.dac.colours[i][k]);
        }
        std::uint8_t* p = out.rgb.data();
        for (int i = 0; i < 64000; ++i, p += 3) {
            const auto& c = lut[pc.graphics.bytes[i]];
            p[0] = c[0];
            p[1] = c[1];
            p[2] = c[2];
        }
        return;
    }
    out.width = TextPage::kColumns * kTextCellWidth;
    out.height = TextPage::kRows * kTextCellHeight;
    out.rgb.resize(static_cast<std::size_t>(out.width) * out.height * 3);
    const int pitch = out.width * 3;
    for (int row = 0; row < TextPage::kRows; ++row) {
        for (int column = 0; column < TextPage::kColumns; ++column) {
            renderTextCell(pc, phase, column, row,
                           out.rgb.data() + row * kTextCellHeight * pitch + column * kTextCellWidth * 3, pitch);
        }
    }
}

}  // namespace pc
