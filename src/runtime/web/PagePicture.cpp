/*
 * Saves the display as it looks at one moment of the show, in two forms: scaled to 4:3 and raw.
 * Both come from a single rendering, so they agree on the blink phase.
 */
#include "runtime/web/PagePicture.h"

#include <vector>

#include "runtime/display/Scaler.h"
#include "runtime/display/VgaOutput.h"
#include "runtime/web/PageBridge.h"

namespace rt {
namespace {

void hand(const pc::Image& picture, bool raw) {
    // Filled with 0xFF so that every alpha byte is already opaque; the loop writes only the other
    // three, taking pixel 2 from byte 6 to byte 8.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(picture.width) * picture.height * 4, 0xFF);
    for (std::size_t i = 0, o = 0; i < picture.rgb.size(); i += 3, o += 4) {
        rgba[o] = picture.rgb[i];
        rgba[o + 1] = picture.rgb[i + 1];
        rgba[o + 2] = picture.rgb[i + 2];
    }
    page_save_picture(rgba.data(), picture.width, picture.height, raw ? 1 : 0);
}

}  // namespace

void savePicture(const pc::Pc& pc, std::uint64_t showUs) {
    pc::Image raw;
    pc::renderDisplay(pc, pc::BlinkPhase::at(showUs), raw);
    hand(fourByThreePicture(raw), false);
    hand(raw, true);
}

}  // namespace rt
