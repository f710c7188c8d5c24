#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "runtime/dos/Backend.h"
#include "runtime/dos/FarPtr.h"
#include "runtime/dos/KeyScript.h"
#include "runtime/dos/MachineObserver.h"
#include "runtime/pc/Pc.h"

namespace rt {

struct MachineConfig {
    std::vector<ScriptedKey> keys;
    std::uint32_t startCentiseconds = 0;  // time of day at start-up, in hundredths
    std::optional<std::uint64_t> maxMs;
    std::uint32_t heapBytes = 0x70000;  // what DOS leaves free for GetMem
    // A scene the run must get to: where a scene before it waits for a key the script does not
    // give, the least key that goes on arrives at the first moment the show reads the keyboard.
    std::optional<Scene> reach;
    // A run the host only looks ahead with: it prints none of the run's messages.
    bool quiet = false;
};

inline constexpr std::uint32_t kCentisecondsPerDay = 24u * 60 * 60 * 100;

// The runtime under the show: the services it calls, on top of the emulated PC
// and a backend. Every service is a "runtime call": keys arrive, observers are told
// and the host gets its turn at each one.
class Machine final : public pc::OplBus {
public:
    Machine(Backend& backend, MachineConfig config);
    ~Machine() override;
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    pc::Pc pc;
    std::uint8_t oplStatus = 0x06;  // an idle YM3812 with both timers masked

    void startUp();

    // Watchers of the run, told in the order they were added; each must outlive the run.
    void addObserver(MachineObserver& observer) { observers_.push_back(&observer); }
    void removeObserver(MachineObserver& observer);

    bool keyPressed();
    std::uint8_t readKey();
    void delay(std::uint16_t ms);
    void gotoXY(std::uint8_t column, std::uint8_t row);
    void write(std::string_view text);
    void writeLn();
    std::uint16_t random(std::uint16_t range);
    void randomize();
    FarPtr getMem(std::uint16_t size);
    void move(FarPtr source, FarPtr dest, std::uint16_t count);
    // Move whose source is a variable of the program's own data, such as a constant picture.
    void move(const std::uint8_t& source, FarPtr dest, std::uint16_t count);
    [[noreturn]] void halt(int code);
    // The show tells which scene it enters; not a runtime call: no key arrives, no time passes.
    void enterScene(Scene scene);
    // The keys given to reach MachineConfig::reach, in the order they came.
    const std::vector<ScriptedKey>& addedKeys() const { return addedKeys_; }
    // A key for the keyboard buffer at the first runtime call at or after timeMs, as a
    // scripted one arrives: a key a live host took in, so that a replay of the run on the
    // virtual clock gives it to the same call.
    void giveKeyAt(std::uint64_t timeMs, BiosKey key);
    // The run is where it was to get to: no key is added any more, and the keys still to come are
    // these instead of the ones it had.
    void arrived(std::vector<ScriptedKey> keysAhead) {
        config_.reach.reset();
        config_.keys.resize(nextKey_);
        config_.keys.insert(config_.keys.end(), keysAhead.begin(), keysAhead.end());
    }
    // A run that only looks ahead prints none of its messages; one that goes on to be seen does.
    void setQuiet(bool quiet) { config_.quiet = quiet; }
    void setReach(Scene scene) { config_.reach = scene; }
    // The keys that have reached the keyboard buffer so far, scripted, added and given, in order.
    std::vector<ScriptedKey> deliveredKeys() const {
        return {config_.keys.begin(), config_.keys.begin() + static_cast<std::ptrdiff_t>(nextKey_)};
    }
    void setVideoMode(std::uint8_t mode);
    void setCursorShape(std::uint16_t shape);

    // The screen and the buffer are the hot cases; the rest lives out of line.
    std::uint8_t& mem(std::uint16_t seg, std::uint16_t ofs) {
        if (seg == pc::kGraphicsSegment) return pc.graphics[ofs];
        if (seg == pc::kHeapSegment && heapObtained_) return pc.heap[ofs];
        return memElsewhere(seg, ofs);
    }

    std::uint64_t nowUs() const { return backend_.nowUs(); }
    std::uint64_t nowMs() const { return backend_.nowUs() / 1000; }
    std::uint32_t randSeed = 0;
    std::uint8_t textAttr = 0x07;
    // Accesses that named no byte of any surface, or text-page bytes past the 2,000 cells.
    std::uint64_t strayAccesses = 0;
    std::uint64_t delayCalls = 0;

    void writeRegister(std::uint8_t reg, std::uint8_t value) override;
    std::uint8_t readStatus() override;

    // Gives the host its turn and delivers the scripted keys due: the start of every runtime call.
    void beginCall(bool emptyPollCounts = false);

private:
    std::uint8_t& memElsewhere(std::uint16_t seg, std::uint16_t ofs);
    bool keyWaiting() const { return pendingScan_.has_value() || !pc.keyboard.empty(); }
    void deliverScriptedKeys(std::uint64_t now);
    void waitForKeyArrival();
    // Gives the least key that goes on when the run waits where MachineConfig::reach needs it.
    bool giveNeededKey();
    void checkBreak();
    [[noreturn]] void endRun(std::string_view reason);
    void consoleChar(std::uint8_t ch);
    // The bytes of a segment that is backed as a whole (graphics, the obtained heap), else null.
    std::uint8_t* wholeSegment(std::uint16_t seg);
    void lineFeed();

    Backend& backend_;
    MachineConfig config_;
    std::vector<MachineObserver*> observers_;
    std::size_t nextKey_ = 0;
    std::optional<std::uint8_t> pendingScan_;
    int emptyPolls_ = 0;
    std::uint64_t emptySinceUs_ = 0;
    bool heapObtained_ = false;
    std::optional<Scene> scene_;
    bool givenInScene_ = false;  // the last added key was given in this scene, and may yet be discarded
    std::uint64_t givenAtMs_ = 0;
    std::vector<ScriptedKey> addedKeys_;
    std::uint8_t scratch_ = 0;
};

// The machine the show's calls go to.
extern Machine* currentMachine;
inline Machine& machine() { return *currentMachine; }
void setMachine(Machine* m);

}  // namespace rt
