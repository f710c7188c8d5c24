#pragma once

namespace platform {

// From here on the program's sleeps end when asked, not up to a timer tick (POSIX timer slack,
// Windows' 15.6 ms clock interrupt) later.
void preciseSleeps();

}  // namespace platform
