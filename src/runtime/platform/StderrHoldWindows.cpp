#include "runtime/platform/StderrHold.h"

namespace platform {

// A console program's stderr is a handle the C runtime cannot swap for one in memory: what SDL
// says goes through.
StderrHold::StderrHold() = default;

StderrHold::~StderrHold() = default;

std::string StderrHold::release() { return {}; }

}  // namespace platform
