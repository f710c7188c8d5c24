/*
 * Keeps one flag that is set and never cleared, so a stop request stays in force.
 */
#include "runtime/dos/StopRequest.h"

#include <csignal>

namespace rt {
namespace {

volatile std::sig_atomic_t requested = 0;

}  // namespace

bool stopRequested() { return requested != 0; }
void requestStop() { requested = 1; }

}  // namespace rt
