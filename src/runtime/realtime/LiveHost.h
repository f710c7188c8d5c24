#pragma once

#include <memory>
#include <optional>
#include <string>

#include "runtime/dos/Machine.h"
#include "runtime/realtime/LiveShow.h"
#include "runtime/realtime/WindowOptions.h"
#include "runtime/sound/LiveSound.h"

namespace rt {

// A host that shows the show as it runs, on real time: a window, a page. The host program opens
// one when the run is not headless, and puts the rest of the run together around it.
class LiveHost {
public:
    virtual ~LiveHost() = default;

    virtual LiveShow& show() = 0;
    // The show's sound as it is heard; nothing, with a one-line reason in warning, when there is none.
    virtual std::unique_ptr<LiveSound> openSound(std::string& warning) = 0;
    // What the host itself follows of the run, besides the sound.
    virtual void attach(Machine&) {}
    // The show is about to start.
    virtual void starting() {}
    // A jump's first picture has been shown.
    virtual void jumpShown() {}
    // How the user left the window, to start the next run from; nothing: this host keeps none.
    virtual std::optional<WindowState> state() const = 0;
    // The run ends with this exit code, the PC as the show left it; only the host's teardown is left.
    virtual void ending(const pc::Pc& pc, int exitCode) = 0;
};

// Opens a live host as the options ask; nothing, with the reason in error, when it cannot.
using LiveHostOpener = std::unique_ptr<LiveHost> (*)(const WindowOptions& options, std::string& error);

}  // namespace rt
