#include "runtime/window/DisplayDeadline.h"

#include <unistd.h>

#include <optional>
#include <utility>

#include "runtime/dos/ProgramExit.h"
#include "runtime/dos/StopRequest.h"
#include "runtime/platform/Console.h"

namespace rt {
namespace {

// How often the watch looks for a stop request.
constexpr std::chrono::milliseconds kStopPoll{50};
// A stop requested while the display opens is the run's to handle, with its captures, once the
// window is there; only a display still not open this long after it ends the program here.
constexpr std::chrono::milliseconds kStopGrace{1000};

void say(int fd, const std::string& text) {
    for (std::size_t at = 0; at < text.size();) {
        const ssize_t put = ::write(fd, text.data() + at, text.size() - at);
        if (put <= 0) return;
        at += static_cast<std::size_t>(put);
    }
}

}  // namespace

DisplayDeadline::DisplayDeadline(std::chrono::milliseconds deadline, std::string display)
    : deadline_(deadline), display_(std::move(display)), stderr_(platform::copyOfStandardError()) {
    watcher_ = std::thread([this] { watch(); });
}

DisplayDeadline::~DisplayDeadline() {
    {
        std::lock_guard lock(mutex_);
        opened_ = true;
    }
    done_.notify_all();
    watcher_.join();
    if (stderr_ >= 0) ::close(stderr_);
}

void DisplayDeadline::watch() {
    using Clock = std::chrono::steady_clock;
    const auto giveUp = Clock::now() + deadline_;
    std::optional<Clock::time_point> stopSeen;
    std::unique_lock lock(mutex_);
    while (!opened_) {
        if (!stopSeen && stopRequested()) stopSeen = Clock::now();
        if (stopSeen && Clock::now() >= *stopSeen + kStopGrace) {
            say(stderr_, "loader: stopped while waiting for the display " + display_ + "\n");
            ::_exit(kExitBreak);
        }
        if (Clock::now() >= giveUp) {
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(deadline_).count();
            say(stderr_, "loader: the display " + display_ + " did not answer within " + std::to_string(seconds) +
                             " s: is its X server stuck?\nTry 'loader --headless' to run without a display.\n");
            ::_exit(kExitHostFailure);
        }
        done_.wait_for(lock, kStopPoll);
    }
}

}  // namespace rt
