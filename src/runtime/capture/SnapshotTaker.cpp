/*
 * Walks the requests and writes those whose time has come, from the machine's state at the call.
 */
#include "runtime/capture/SnapshotTaker.h"

#include <cstdio>
#include <string>

namespace rt {

void SnapshotTaker::takeDueBy(const pc::Pc& pc, std::uint64_t limitUs, std::uint64_t nowUs) {
    for (auto& request : requests_) {
        if (request.taken || request.timeMs * 1000 > limitUs) continue;
        // Marked before the write, so a failed snapshot is reported once and not tried again.
        request.taken = true;
        ++taken_;
        std::string error;
        if (!writeSnapshot(pc, nowUs, request, error)) {
            failed_ = true;
            std::fprintf(stderr, "loader: --snap: %s\n", error.c_str());
        }
    }
}

}  // namespace rt
