#pragma once

#include <cstdint>
#include <string>

#include "runtime/pc/Pc.h"

namespace rt {

enum class SnapshotKind { Png, Raw };

struct SnapshotRequest {
    std::uint64_t timeMs = 0;
    std::string path;
    SnapshotKind kind = SnapshotKind::Png;
    bool taken = false;
};

// Writes what the display shows at timeUs: a PNG of the picture, or the raw memory of the mode.
bool writeSnapshot(const pc::Pc& pc, std::uint64_t timeUs, const SnapshotRequest& request, std::string& error);

}  // namespace rt
