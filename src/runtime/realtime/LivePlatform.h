#pragma once

#include <cstdint>
#include <optional>

#include "runtime/pc/Pc.h"
#include "runtime/realtime/LiveScreen.h"

namespace rt {

class LiveShow;

// What a live show needs of the host it runs on, and no more: its clock, its sleeps, its
// events and its screen. The schedule (frames, waits, repeats, the pause) is the show's own.
class LivePlatform {
public:
    virtual ~LivePlatform() = default;

    // Microseconds on the host's monotonic clock.
    virtual std::uint64_t monoUs() const = 0;
    // Sleeps until monoUs; may end earlier (a signal, the host's own timing).
    virtual void sleepUntil(std::uint64_t monoUs) = 0;
    // Sleeps until monoUs or until the host has an event.
    virtual void waitForEvent(std::uint64_t monoUs) = 0;
    // Gives the host's events to the show. fresh: waitForEvent has just taken them in, so the
    // host need not look for more.
    virtual void takeEvents(LiveShow& show, pc::Pc& pc, bool fresh) = 0;
    // The BIOS keyboard word a repeat of this key gives with the modifiers held now.
    virtual std::optional<std::uint16_t> repeatWord(int key) = 0;
    // After each look at the events: what the host shows of the show's state (a title bar).
    virtual void looked(const LiveShow& show, std::uint64_t monoUs) = 0;
    virtual LiveScreen& screen() = 0;
};

}  // namespace rt
