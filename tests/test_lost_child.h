#pragma once

// The loader as a child process that a test can signal or limit while it runs, and
// checks that a capture file is whole.
#include <sys/resource.h>
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lost {

struct ChildLimits {
    std::optional<rlim_t> fileSizeBytes;  // no file may grow past this
    bool stderrClosed = false;            // stderr a pipe whose reader has gone
};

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

// The size of a file, or nothing when it is not there.
std::optional<std::uintmax_t> sizeOf(const std::string& path);
// Names in dir that start with a dot: the temporaries of unfinished captures.
std::vector<std::string> hiddenFiles(const std::string& dir);

// Empty when the file is whole, else what is wrong with it.
std::string traceProblem(const std::string& path, int exitCode);
std::string wavProblem(const std::string& path);
std::string droProblem(const std::string& path);

}  // namespace lost
