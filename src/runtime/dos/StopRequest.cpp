#include "runtime/dos/StopRequest.h"

#include <csignal>

namespace rt {
namespace {

volatile std::sig_atomic_t requests = 0;

}  // namespace

bool stopRequested() { return requests != 0; }
int stopRequests() { return requests; }
void requestStop() {
    if (requests < 1000) requests = requests + 1;
}

}  // namespace rt
