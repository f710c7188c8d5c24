#include "runtime/platform/Timers.h"

#include <windows.h>
#include <timeapi.h>

#include <cstdlib>

namespace platform {

// The finest clock interrupt the system gives, for the program's life; the system puts it back
// when the program ends.
void preciseSleeps() {
    static const bool asked = timeBeginPeriod(1) == TIMERR_NOERROR;
    (void)asked;
}

}  // namespace platform
