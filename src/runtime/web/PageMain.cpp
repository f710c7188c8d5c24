#include "runtime/web/PageMain.h"

#include <string>
#include <vector>

#include "runtime/dos/Machine.h"
#include "runtime/dos/ProgramExit.h"
#include "runtime/dos/RunShow.h"
#include "runtime/host/Options.h"
#include "runtime/realtime/LiveShow.h"
#include "runtime/web/PagePlatform.h"
#include "runtime/web/PageBridge.h"

namespace web {
namespace {

// The URL's options as a command line.
std::vector<std::string> queryArguments() {
    std::vector<char> buffer(64 * 1024);
    const int size = page_query(buffer.data(), static_cast<int>(buffer.size()));
    std::vector<std::string> args{"loader"};
    for (int at = 0; at < size;) {
        std::string arg(buffer.data() + at);
        at += static_cast<int>(arg.size()) + 1;
        args.push_back(std::move(arg));
    }
    return args;
}

// What the page cannot do: it writes no files and has no headless run.
std::string refused(const host::Options& options) {
    if (options.headless) return "headless: the page always shows the show";
    if (!options.tracePath.empty()) return "trace: the page writes no files";
    if (!options.wavPath.empty()) return "wav: the page writes no files";
    if (!options.droPath.empty()) return "dro: the page writes no files";
    if (!options.snapshots.empty()) return "snap: the page writes no files";
    if (!options.recordPath.empty()) return "record: the page writes no files";
    if (options.fullscreen) return "fullscreen: a page goes full screen only on a key or click (F11, Alt+Enter, a double click)";
    if (options.stats) return "stats: the page has no statistics to print";
    if (options.start) return "start: the page plays the show from its start";
    if (options.listScenes) return "scenes: the page prints nothing";
    return {};
}

// Every 256th Delay call and its time, for a comparison with the native program's trace.
class PaceReport final : public rt::MachineObserver {
public:
    void onDelay(const pc::Pc&, std::uint64_t n, std::uint64_t nowUs, std::uint16_t) override {
        if (n % 256 == 0) page_pace(static_cast<double>(n), static_cast<double>(nowUs) / 1000);
    }
};

int end(int code, const std::string& message) {
    page_ended(code, message.c_str());
    return code;
}

}  // namespace

int pageMain(ShowProgram show) {
    const std::vector<std::string> args = queryArguments();
    std::vector<const char*> argv;
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    host::Options options;
    std::string message;
    switch (host::parseOptions(static_cast<int>(argv.size()), argv.data(), options, message)) {
        case host::ParseOutcome::Run: break;
        case host::ParseOutcome::Done: return end(rt::kExitNormal, "");
        case host::ParseOutcome::UsageError:
        case host::ParseOutcome::OutputFailed: return end(rt::kExitUsage, message);
    }
    if (const std::string why = refused(options); !why.empty()) return end(rt::kExitUsage, "not in the page: " + why);

    rt::PagePlatform page(options.scaling, options.scanlines);
    rt::LiveShow backend(page);
    rt::MachineConfig config;
    config.keys = options.keys;
    config.maxMs = options.maxMs;
    config.startCentiseconds = options.clockCentiseconds.value_or(host::localTimeCentiseconds());
    if (options.heapBytes) config.heapBytes = *options.heapBytes;
    rt::Machine machine(backend, config);
    page_audio_setup(options.mute ? 1 : 0, options.volumePercent.value_or(100));
    machine.addObserver(page.audio());
    PaceReport pace;
    machine.addObserver(pace);
    // The monitor shows the PC's screen from the start.
    backend.presentNow(machine.pc);
    backend.startClock();
    machine.startUp();
    const int code = rt::runShow(machine, show);
    backend.presentNow(machine.pc);
    page.audio().flush();
    rt::setMachine(nullptr);
    return end(code, "");
}

}  // namespace web
