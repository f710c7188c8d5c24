#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/capture/Snapshot.h"
#include "runtime/dos/MachineObserver.h"

namespace rt {

// The --snap requests of a run: each is taken at the first runtime call at or after its time.
class SnapshotTaker final : public rt::MachineObserver {
public:
    explicit SnapshotTaker(std::vector<SnapshotRequest> requests) : requests_(std::move(requests)) {}

    void onCall(const pc::Pc& pc, std::uint64_t nowUs) override {
        if (taken_ < requests_.size()) takeDueBy(pc, nowUs, nowUs);
    }
    // At the program's end: snapshots whose time the run never reached show the last picture.
    void takeLate(const pc::Pc& pc, std::uint64_t nowUs) { takeDueBy(pc, UINT64_MAX, nowUs); }
    // A snapshot could not be written (each was reported on stderr).
    bool failed() const { return failed_; }

private:
    void takeDueBy(const pc::Pc& pc, std::uint64_t limitUs, std::uint64_t nowUs);

    std::vector<SnapshotRequest> requests_;
    std::size_t taken_ = 0;
    bool failed_ = false;
};

}  // namespace rt
