#include "runtime/platform/Timers.h"

#include <sys/prctl.h>

namespace platform {

void preciseSleeps() { prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL); }

}  // namespace platform
