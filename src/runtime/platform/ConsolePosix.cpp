#include "runtime/platform/Console.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <initializer_list>

namespace platform {
namespace {

std::atomic<void (*)()> stopCall{nullptr};

extern "C" void onStopSignal(int) {
    if (const auto stop = stopCall.load()) stop();
}

}  // namespace

void onStopRequests(void (*stop)()) {
    stopCall.store(stop);
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a sleeping wait wakes up to notice
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(signal, &action, nullptr);
    // A message to a closed pipe (stderr read by a program that has quit) fails
    // instead of ending the run before its captures are written.
    std::signal(SIGPIPE, SIG_IGN);
}

void prepareStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free descriptor is this one, as the lower ones are open.
        const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened != fd && opened >= 0) ::close(opened);
    }
}

int copyOfStandardError() { return ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1); }

void fileSizeLimitFailsWrites() { std::signal(SIGXFSZ, SIG_IGN); }

std::vector<std::string> utf8Arguments(int argc, const char* const* argv) { return {argv, argv + argc}; }

}  // namespace platform
