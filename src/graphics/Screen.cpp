/*
 * Enters the 320x200 mode, obtains the off-screen buffer that is addressed through vseg, loads
 * colours 0 to 22 and blanks the buffer.
 */
#include "graphics/Screen.h"

#include "data/palette.h"
#include "loader/globals/Globals.h"
#include "runtime/dos/Bios.h"
#include "runtime/dos/Crt.h"
#include "lang/ForLoop.h"
#include "runtime/dos/System.h"

namespace show {

void initgraphics() {
    SetVideoMode(kMode320x200);
    vptr = GetMem(kPictureBytes);
    vseg = Seg(vptr);
    Delay(500);
    // Colour w takes entries 3w + 1 to 3w + 3, so colour 22 ends at entry 69.
    ForTo(w, 0, 22, [] {
        PortOut(0x3C8, static_cast<std::uint8_t>(w));
        PortOut(0x3C9, Palette[3 * w + 1]);
        PortOut(0x3C9, Palette[3 * w + 2]);
        PortOut(0x3C9, Palette[3 * w + 3]);
    });
    for (std::uint16_t offset = 0; offset < kPictureBytes; offset += 2) MemW(vseg, offset, 0);
}

}  // namespace show
