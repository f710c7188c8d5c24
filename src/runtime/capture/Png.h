#pragma once

#include <string>

#include "runtime/display/VgaOutput.h"

namespace rt {

// Writes an RGB image as a PNG file (through a temporary name); false with a message on failure.
bool writePng(const pc::Image& image, const std::string& path, std::string& error);

}  // namespace rt
