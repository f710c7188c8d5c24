#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

struct ChildLimits {
    std::optional<rlim_t> fileSizeBytes;  // no file may grow past this
    bool stderrClosed = false;            // stderr a pipe whose reader has gone
};

// The loader as a child process that a test can signal or limit while it runs.
class Child {
public:
    // Starts the built loader with these arguments, stdout and stderr into files under
    // scratchDir, within the limits.
    Child(const std::vector<std::string>& args, const std::string& scratchDir, ChildLimits limits = ChildLimits());
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    void signal(int number) const;
    // Waits for the end: the exit code, or 128 + the signal that killed it.
    int wait();
    // True once the child has ended, without waiting.
    bool ended();
    std::string err() const;

private:
    pid_t pid_ = -1;
    std::optional<int> code_;
    std::string errPath_;
};

}  // namespace testing_support
