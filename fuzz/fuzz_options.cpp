// The host's command line: NUL-separated arguments. Parsing never throws, a usage error
// always says why on one line, and what parses obeys the limits the run relies on.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/host/Options.h"

// Splits the input at zero bytes into arguments behind a fixed program name, parses them and
// aborts on a broken rule, which the fuzzer reports as a crash. A usage error is judged by its
// message, a Run outcome by its options.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args{"loader"};
    std::string arg;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(arg);
            arg.clear();
        } else {
            arg += static_cast<char>(data[i]);
        }
    }
    // "a\0b" gives a and b, "a\0" only a, but "a\0\0" adds an empty argument.
    if (!arg.empty()) args.push_back(arg);
    std::vector<const char*> argv;
    // These pointers borrow from args, which must not change from here on.
    for (const auto& a : args) argv.push_back(a.c_str());

    host::Options options;
    std::string message;
    const auto outcome = host::parseOptions(static_cast<int>(argv.size()), argv.data(), options, message);
    if (outcome == host::ParseOutcome::UsageError) {
        if (message.empty()) std::abort();
        for (const char ch : message) {
            // The cast keeps bytes from 0x80 up from comparing as negative where char is signed.
            if (static_cast<unsigned char>(ch) < 0x20) std::abort();
        }
        return 0;
    }
    if (outcome != host::ParseOutcome::Run) return 0;
    for (std::size_t i = 1; i < options.keys.size(); ++i) {
        if (options.keys[i].timeMs < options.keys[i - 1].timeMs) std::abort();
    }
    for (const auto& snap : options.snapshots) {
        if (snap.path.empty() || snap.timeMs > rt::kLatestScriptMs) std::abort();
    }
    // The day has 8,640,000 hundredths, so 8,639,999 is the last value accepted.
    if (options.clockCentiseconds && *options.clockCentiseconds >= 24u * 60 * 60 * 100) std::abort();
    return 0;
}
