#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The file a program's name stands for in a folder on PATH ("ffmpeg": ffmpeg.exe on Windows),
// or nothing when no folder holds it.
std::optional<std::string> findOnPath(const std::string& name);

// How a user gets ffmpeg where findOnPath does not find it, for the message that says so.
std::string howToGetFfmpeg();

// A program started without a shell, with this program's standard output and error. The
// console's Ctrl+C does not reach it: it stops this program, which then finishes with the child
// (on Windows a job ends the child when this program ends, however it ends). With inputs it reads
// two pipes of ours: its standard input, and a second one, which it is told of on its command line
// (secondInput). Writes never wait: a full pipe takes nothing, and the caller waits for room as
// long as it sees the child at work.
class ChildProcess {
public:
    enum class Pipe { standardInput, second };
    enum class Inputs { none, twoPipes };
    // Where the child finds the second pipe: an open descriptor of its own (POSIX), or a path it
    // opens (a named pipe on Windows).
    struct SecondInput {
        int descriptor = -1;
        std::string path;
    };
    // The CPU time the child has used so far, in the system's own units, and whether it can run
    // at all (a child stopped or ended cannot).
    struct CpuTime {
        std::uint64_t used = 0;
        bool running = false;
    };

    ChildProcess();
    ~ChildProcess();  // a child still running is killed
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    const SecondInput& secondInput() const;
    // Starts program with args (args[0] its name); false with a message when it could not start.
    bool start(const std::string& program, const std::vector<std::string>& args, Inputs inputs, std::string& error);
    bool running() const;

    // Takes what the pipe has room for now: how many bytes it took (0 when full), or -1 once the
    // child no longer reads it.
    long long write(Pipe pipe, const std::uint8_t* bytes, std::size_t count);
    // Waits up to ms for room in the pipe, or for what it took to reach the child; what the other
    // pipe keeps goes on meanwhile.
    void waitForRoom(Pipe pipe, int ms);
    // Whether some of what the pipe took is still on this side of it, not yet where the child
    // reads (never on POSIX, where the system holds it; on Windows before the child opens it).
    bool holdsBack(Pipe pipe);
    // The child reads the end of both inputs.
    void closeInputs();

    // Waits up to ms for the child to end: nothing while it runs, else whether it ended with 0.
    std::optional<bool> waitEnded(int ms);
    // Ends the child and whatever it started, at once.
    void kill();
    CpuTime cpuTime() const;

private:
    struct State;  // each system's own
    std::unique_ptr<State> state_;
};

}  // namespace platform
