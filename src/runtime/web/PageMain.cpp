/*
 * Runs the host's main program inside a web page. The page's query becomes an argument vector, as
 * a command line would give it, and a platform table tells the host how to open the live show,
 * which options to turn down and whom to tell of the end. The exit code comes back through the
 * host's own return value.
 */
#include "runtime/web/PageMain.h"

#include <string>
#include <vector>

#include "runtime/host/HostMain.h"
#include "runtime/host/Options.h"
#include "runtime/web/PageBridge.h"
#include "runtime/web/PageHost.h"

namespace web {
namespace {

// The URL's options as a command line.
std::vector<std::string> queryArguments() {
    std::vector<char> buffer(64 * 1024);
    const int size = page_query(buffer.data(), static_cast<int>(buffer.size()));
    std::vector<std::string> args{"loader"};
    // Each argument ends in a zero byte that size counts too: for "a", "bc" size is 5 and at goes
    // 0, 2, 5. A size of zero or less leaves the program name alone.
    for (int at = 0; at < size;) {
        std::string arg(buffer.data() + at);
        // Measured before the move below, which leaves arg with no length to rely on.
        at += static_cast<int>(arg.size()) + 1;
        args.push_back(std::move(arg));
    }
    return args;
}

// What the page cannot do: it writes no files and has no headless run.
std::string why(const host::Options& options) {
    // The first match wins, so with several such options only one reason is given.
    if (options.headless) return "headless: the page always shows the show";
    if (!options.tracePath.empty()) return "trace: the page writes no files";
    if (!options.wavPath.empty()) return "wav: the page writes no files";
    if (!options.droPath.empty()) return "dro: the page writes no files";
    if (!options.snapshots.empty()) return "snap: the page writes no files";
    if (!options.recordPath.empty()) return "record: the page writes no files";
    if (options.fullscreen) return "fullscreen: a page goes full screen only on a key or click (F11, Alt+Enter, a double click)";
    if (options.stats) return "stats: the page has no statistics to print";
    if (options.listScenes) return "scenes: the page prints nothing";
    return {};
}

std::string refused(const host::Options& options) {
    const std::string reason = why(options);
    // An empty reason means nothing is refused, so it must stay empty and get no prefix.
    return reason.empty() ? reason : "not in the page: " + reason;
}

void ended(int code, const std::string& message) { page_ended(code, message.c_str()); }

}  // namespace

int pageMain(ShowProgram show) {
    const std::vector<std::string> args = queryArguments();
    std::vector<const char*> argv;
    // These pointers reach into the strings of args, which must stay unchanged while hostMain
    // reads them.
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    host::Platform platform;
    platform.openLive = rt::openPage;
    platform.refuses = refused;
    platform.ended = ended;
    return host::hostMain(static_cast<int>(argv.size()), argv.data(), show, platform);
}

}  // namespace web
