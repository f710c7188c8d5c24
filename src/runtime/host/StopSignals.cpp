#include "runtime/host/StopSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <initializer_list>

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
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(signal, &action, nullptr);
    // A message to a closed pipe (stderr read by a program that has quit) fails
    // instead of ending the run before its captures are written.
    std::signal(SIGPIPE, SIG_IGN);
}

void treatFileSizeLimitAsFullDisk() { std::signal(SIGXFSZ, SIG_IGN); }

void openClosedStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free descriptor is this one, as the lower ones are open.
        const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened != fd && opened >= 0) ::close(opened);
    }
}

}  // namespace host
