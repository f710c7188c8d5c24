#pragma once

#include <string>
#include <vector>

#include "runtime/realtime/LiveHost.h"

namespace host {

struct Options;

// The show's program, run once on the machine the host has set up.
using ShowProgram = void (*)();

// The window's settings kept from one run to the next (Settings.h).
class RememberedSettings {
public:
    virtual ~RememberedSettings() = default;
    // Reads them into the options for the run they ask for, the command line winning; each
    // problem (a damaged file) is one line in warnings.
    virtual void load(Options& options, std::vector<std::string>& warnings) = 0;
    // Keeps what the user had at the end; false with a message when the file could not be
    // written. started: the options the run started with. Nothing to keep is no failure.
    virtual bool keep(const Options& started, const rt::WindowState& state, bool muted, std::string& error) = 0;
};

// What the program runs on besides the headless clock.
struct Platform {
    // Opens the live host (a window, a page); nothing: this program runs only headless.
    rt::LiveHostOpener openLive = nullptr;
    // Why there is no live host, when there is none.
    const char* noLive = "this program has no window: it runs only headless";
    // The window's settings, read at the start and kept at the end; nothing: none are kept.
    RememberedSettings* settings = nullptr;
    // What the platform cannot do of what the options ask: the reason, or empty.
    std::string (*refuses)(const Options& options) = nullptr;
    // The run is over with this exit code; message: what ended it before it began (a usage error).
    void (*ended)(int exitCode, const std::string& message) = nullptr;
    // Whether the live host left a device to a thread of its own because it did not close in
    // time: the program then ends without the exit handlers, which could wait on that thread.
    bool (*leftOpen)() = nullptr;
};

// The host program: options, backend, captures, the show, the exit code.
int hostMain(int argc, const char* const* argv, ShowProgram show, const Platform& platform);

}  // namespace host
