#include "adlib/Adlib.h"
#include "adlib/AdlibTables.h"

namespace show {

void ADLSound(std::int32_t Hz) {
    if (!Inited) {
        Init_SB();
        Reset_SB();
        Inited = true;
    }
    for (std::int32_t Noteval = 1; Noteval <= 84; ++Noteval) {
        const std::int32_t Notecomp = Noteval;
        if (static_cast<std::int32_t>(Notes[Noteval]) > Hz) {
            while (Noteval > 12) Noteval -= 12;
            Play_SB(0xA0, SBNotes[Noteval]);  // A0h F-number low byte, channel 0
            // Quirk: no key-off first, so a second tone in the same frame only bends the first.
            Play_SB(0xB0, SBOctaves[Notecomp]);  // B0h key-on / block / F-number high, channel 0: key on
            return;
        }
    }
}

}  // namespace show
