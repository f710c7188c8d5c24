#include "runtime/dos/StopRequest.h"

#include <csignal>

namespace rt {
namespace {

volatile std::sig_atomic_t stopFlag = 0;

}  // namespace

bool stopRequested() { return stopFlag != 0; }
void requestStop() { stopFlag = 1; }

}  // namespace rt
