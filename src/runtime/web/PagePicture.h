#pragma once

#include <cstdint>

#include "runtime/pc/Pc.h"

namespace rt {

// Ctrl+F5 in the page: the picture at 4:3 as the window saves it (960x720, sharp scaling) and
// the raw one as --snap writes it, handed to the page to download.
void savePicture(const pc::Pc& pc, std::uint64_t showUs);

}  // namespace rt
