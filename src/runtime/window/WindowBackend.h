#pragma once

#include <memory>
#include <string>

#include "runtime/Backend.h"
#include "runtime/host/Options.h"

namespace rt {

// The SDL2 window: the PC's display, its keyboard, real time.
// Returns nothing and says why in error when the host has no display.
std::unique_ptr<Backend> createWindowBackend(const host::Options& options, std::string& error);

}  // namespace rt
