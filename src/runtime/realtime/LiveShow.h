#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "runtime/dos/Backend.h"
#include "runtime/dos/KeyScript.h"
#include "runtime/realtime/DelaySchedule.h"
#include "runtime/realtime/FramePacing.h"
#include "runtime/realtime/HostCommands.h"
#include "runtime/realtime/LivePlatform.h"
#include "runtime/realtime/ShowClock.h"
#include "runtime/realtime/Typematic.h"

namespace rt {

// The show on real time, whatever host shows it: the show's clock that stands still while it
// is paused, pictures on the VGA's frame grid, the show running ahead of real time to the next
// frame, the looks at the host's events, the keyboard's typematic, the Pause key, Ctrl-Break
// and the Delays' schedule. The host (a window, a page) gives it a clock, sleeps, events and a
// screen through its LivePlatform.
class LiveShow final : public Backend {
public:
    explicit LiveShow(LivePlatform& platform);

    std::uint64_t nowUs() const override { return clock_.at(platform_.monoUs()); }
    bool clockRunsByItself() const override { return true; }
    std::uint64_t service(pc::Pc& pc) override;
    void waitUntil(pc::Pc& pc, std::uint64_t deadlineUs) override;
    void waitFor(pc::Pc& pc, std::uint64_t nowUs, std::uint64_t waitUs) override;
    bool waitForKey(pc::Pc& pc, std::optional<std::uint64_t> nextScriptedUs) override;

    // The show's time 0 is now: what the host did to get ready is not the show's time.
    void startClock();
    // Real time on the show's clock goes on from showUs, reached off the live host (--start).
    void startClockAt(std::uint64_t showUs);
    const ShowClock& clock() const { return clock_; }
    // The show starts again, to be reached off the live host and go on from there (a jump):
    // no pause, no key held, the whole picture at the next present.
    void restart();
    // Who gives the keys the host takes in to the PC: given the show's ms from which the key is
    // due, so that each arrives at the first runtime call after the one it came in at, as a
    // scripted key of that time would. Without one they go into the keyboard buffer at once.
    using KeyTaker = std::function<void(std::uint64_t dueMs, BiosKey key)>;
    void setKeyTaker(KeyTaker taker) { keyTaker_ = std::move(taker); }
    // What the capture and mute keys act on, and what follows the show's time; nullptr: none.
    void setHostCommands(HostCommands* commands) { commands_ = commands; }
    HostCommands* hostCommands() const { return commands_; }

    // Shows the picture now, due or not.
    void presentNow(const pc::Pc& pc);
    // The picture as last taken from the PC to be shown, and when, on the show's clock.
    struct TakenPicture {
        const pc::Image& picture;
        std::uint64_t showUs;
    };
    TakenPicture takenPicture() const;
    const PresentStats& stats() const { return pacing_.stats(); }
    void printStats() const { pacing_.printStats(); }

    // The host's events, as its platform hands them over in takeEvents.
    // A key pressed: key tells keys apart, word is what the BIOS stores for it (none for a
    // modifier or a key the BIOS drops).
    void keyDown(pc::Pc& pc, int key, std::optional<std::uint16_t> word, bool modifier);
    void keyUp(int key) { typematic_.release(key); }
    // The PC's Pause key; with Ctrl it is Ctrl-Break.
    void pauseKey(pc::Pc& pc, bool ctrl);
    // Ctrl-Break, from a key of its own.
    void ctrlBreak(pc::Pc& pc);
    // The host took the keyboard away: no key is held any more.
    void focusLost() { typematic_.releaseAll(); }
    // The screen's size or contents were lost.
    void relayout() { pacing_.relayout(); }
    // Nobody can see the show (a page behind another tab), or they can again.
    void setUnseen(bool unseen) { schedule_.setUnseen(unseen); }
    bool paused() const { return paused_; }

private:
    void pump(pc::Pc& pc, std::uint64_t monoUs, bool fresh = false);
    bool pumpDue(std::uint64_t monoUs) const;
    // The next moment the show has something to do; forFrame: a picture may be waiting to be shown.
    std::uint64_t nextWakeUs(std::uint64_t monoUs, bool forFrame) const;
    void runPaused(pc::Pc& pc);
    void give(pc::Pc& pc, BiosKey key);

    LivePlatform& platform_;
    ShowClock clock_;
    FramePacing pacing_;
    Typematic typematic_;
    DelaySchedule schedule_;
    HostCommands* commands_ = nullptr;
    KeyTaker keyTaker_;
    std::uint64_t lastPumpUs_ = 0;
    std::uint64_t urgentUs_ = 0;  // a held key's repeat or a recorded frame is due
    bool pauseRequested_ = false;
    bool paused_ = false;
    bool resumed_ = false;
    bool breakOnResume_ = false;
};

}  // namespace rt
