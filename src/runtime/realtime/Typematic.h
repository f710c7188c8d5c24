#pragma once

#include <cstdint>
#include <optional>

#include "runtime/pc/Timing.h"

namespace rt {

// The keyboard's own key repeat: the key pressed last repeats while it is held,
// first after kDelayUs, then every kPeriodUs; releasing it, or pressing another
// key, stops it. The host's own repeat is not used, so the rate is the PC's.
class Typematic {
public:
    static constexpr std::uint64_t kDelayUs = pc::kTypematicDelayUs;
    static constexpr std::uint64_t kPeriodUs = pc::kTypematicPeriodUs;
    // A long stall (a paused show, a busy host) does not release a burst of repeats.
    static constexpr int kMostAtOnce = 2;

    void press(int key, std::uint64_t nowUs) {
        key_ = key;
        nextUs_ = nowUs + kDelayUs;
    }
    void release(int key) {
        if (key_ && *key_ == key) key_.reset();
    }
    void releaseAll() { key_.reset(); }

    // How many repeats of key() are due by nowUs; moves on past them.
    int take(std::uint64_t nowUs) {
        if (!key_ || nowUs < nextUs_) return 0;
        int due = 0;
        while (nextUs_ <= nowUs) {
            nextUs_ += kPeriodUs;
            ++due;
        }
        return due < kMostAtOnce ? due : kMostAtOnce;
    }
    std::optional<int> key() const { return key_; }
    std::optional<std::uint64_t> nextUs() const {
        if (!key_) return std::nullopt;
        return nextUs_;
    }

private:
    std::optional<int> key_;
    std::uint64_t nextUs_ = 0;
};

}  // namespace rt
