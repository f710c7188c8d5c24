#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/Files.h"

namespace testing_support {

// Where a child's stdout or stderr goes.
enum class Output {
    Capture,     // into a file of the child's own, read back with out() and err()
    Discard,     // /dev/null
    ClosedPipe,  // a pipe whose reader has gone, as in "loader 2>&1 | head -1"
    Closed,      // no descriptor at all, as in "loader 2>&-"
};

struct ProcessOptions {
    // NAME=value entries on top of this process's environment, each replacing one of that name.
    std::vector<std::string> env;
    // What the child reads on stdin; nothing: /dev/null.
    std::optional<std::string> input;
    Output out = Output::Capture;
    Output err = Output::Capture;
    // No file the child writes may grow past this (ulimit -f): a write past it raises SIGXFSZ, which kills
    // the child unless it ignores the signal, as it must to see EFBIG as on a full disk.
    std::optional<rlim_t> fileSizeBytes;

    ProcessOptions& withEnv(std::string entry) {
        env.push_back(std::move(entry));
        return *this;
    }
    ProcessOptions& withInput(std::string text) {
        input = std::move(text);
        return *this;
    }
    ProcessOptions& withOut(Output output) {
        out = output;
        return *this;
    }
    ProcessOptions& withErr(Output output) {
        err = output;
        return *this;
    }
    ProcessOptions& withFileSizeLimit(rlim_t bytes) {
        fileSizeBytes = bytes;
        return *this;
    }
};

// A program started without a shell (found on PATH when args[0] has no slash), not waited for:
// a test can signal it, watch what it writes and wait for it. Killed if still running at the end.
class Process {
public:
    Process(const std::vector<std::string>& args, const ProcessOptions& options = {});
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    void signal(int number) const;
    // Waits for the end: the exit code, 128 + the signal that killed it, or -1 if it never started.
    int wait();
    // True once the child has ended, without waiting.
    bool ended();
    // What it wrote to a captured stdout or stderr so far.
    std::string out() const { return readFile(scratch_.path("out")); }
    std::string err() const { return readFile(scratch_.path("err")); }

private:
    TempDir scratch_;
    pid_t pid_ = -1;
    std::optional<int> code_;
};

struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs a program to its end.
RunResult runProgram(const std::vector<std::string>& args, const ProcessOptions& options = {});

// The built loader program with these arguments; LOADER_PROGRAM names another build of it (the
// Windows one), and LOADER_EMULATOR a program that runs it (wine64).
std::vector<std::string> loaderCommand(const std::vector<std::string>& args);
RunResult runLoader(const std::vector<std::string>& args, const ProcessOptions& options = {});

}  // namespace testing_support
