#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace rt {

// Opening the display waits for its server's answer, and Xlib waits for ever on a server that
// accepts a connection and never answers; a stop signal cannot reach the program meanwhile.
// While this lives, a watch ends the program with exit code 1 and a line that names the display
// once the deadline has passed, and with 255 when a stop requested meanwhile has not been
// followed by the display within a second. Nothing is open by then that an ending could leave
// unfinished.
class DisplayDeadline {
public:
    DisplayDeadline(std::chrono::milliseconds deadline, std::string display);
    ~DisplayDeadline();
    DisplayDeadline(const DisplayDeadline&) = delete;
    DisplayDeadline& operator=(const DisplayDeadline&) = delete;

private:
    void watch();

    std::chrono::milliseconds deadline_;
    std::string display_;
    int stderr_ = -1;  // the program's own, whatever is held back meanwhile
    std::mutex mutex_;
    std::condition_variable done_;
    bool opened_ = false;  // guarded by mutex_
    std::thread watcher_;
};

}  // namespace rt
