// The credits screen: eight lines and a row of asterisks in 80x25 text, a few words
// highlighted, and every blank made an empty cell for the breakout that plays on it.
#include "scenes/showcredits.h"

#include "graphics/VideoMemory.h"
#include "loader/globals/Globals.h"
#include "runtime/dos/Bios.h"
#include "runtime/dos/Crt.h"
#include "lang/ForLoop.h"
#include "runtime/dos/System.h"

namespace show {
namespace {

constexpr std::uint16_t kHiddenCursor = 0x0E00;
constexpr std::uint8_t kBlank = 0x20;
constexpr std::uint8_t kEmptyCell = 0x00;
constexpr std::uint8_t kBrightWhite = 0x0F;
constexpr std::uint8_t kMagenta = 0x05;
constexpr std::uint8_t kRed = 0x04;

// Attribute-byte offsets of the brackets around "aQO" in rows 1 to 3.
constexpr std::array<std::uint16_t, 6> kBracketAttributes = {0x0043, 0x004B, 0x011D, 0x0125, 0x01CF, 0x01D7};

}  // namespace

void showcredits() {
    Randomize();
    SetVideoMode(kMode80x25);
    for (const std::string_view line : kCreditLines) {
        Write(line);
        WriteLn();
    }
    ForTo(w, 1, 80, [] { Write('*'); });
    SetCursorShape(kHiddenCursor);
    ForTo(w, 0, 1999, [] {
        std::uint8_t& ch = Mem(kTextSegment, static_cast<std::uint16_t>(2 * w));
        if (ch == kBlank) ch = kEmptyCell;
    });
    for (const std::uint16_t offset : kBracketAttributes) Mem(kTextSegment, offset) = kBrightWhite;
    // Row 5, columns 40 to 61: "one more Tavrek loader".
    ForTo(x, 40, 61, [] { Mem(kTextSegment, static_cast<std::uint16_t>(2 * (x + 319) + 1)) = kMagenta; });
    // Row 6, columns 51 to 60: the blank before "Tenniflux" and the name.
    ForTo(x, 51, 60, [] { Mem(kTextSegment, static_cast<std::uint16_t>(2 * (x + 399) + 1)) = kRed; });
    Delay(750);
    while (KeyPressed()) ReadKey();
}

}  // namespace show
