#include "support/UnderWay.h"

#include <chrono>
#include <string>
#include <thread>

namespace testing_support {
namespace {

constexpr auto kPatience = std::chrono::seconds(60);

// The trace's temporary, numbered by the program's process id: under an emulator (Wine) not the
// child's own, so any one there.
std::string temporaryTrace(const TempDir& dir) {
    for (const std::string& name : hiddenFiles(dir.dir())) {
        if (name.rfind(".t.txt.part", 0) == 0) return dir.path(name);
    }
    return dir.path(".t.txt.part");
}

}  // namespace

bool waitUntilUnderWay(const TempDir& dir, Process& child, std::uintmax_t traceBytes) {
    const auto giveUp = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < giveUp) {
        if (child.ended()) return false;
        if (sizeOf(temporaryTrace(dir)).value_or(0) >= traceBytes) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

}  // namespace testing_support
