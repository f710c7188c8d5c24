#include "runtime/host/StopSignals.h"

#include <csignal>

#include "runtime/dos/StopRequest.h"

namespace host {
namespace {

extern "C" void onStopSignal(int) { rt::requestStop(); }

}  // namespace

void installStopSignals() {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a sleeping wait wakes up to notice
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A message to a closed pipe (stderr read by a program that has quit) fails
    // instead of ending the run before its captures are written.
    std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace host
