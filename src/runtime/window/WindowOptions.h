#pragma once

#include "runtime/display/ScalingMode.h"

namespace rt {

// How the window shows the picture, as the command line asks.
struct WindowOptions {
    ScalingMode scaling = ScalingMode::Sharp;
    bool fullscreen = false;
    bool scanlines = false;
};

}  // namespace rt
