/*
 * Carries out the show's console, keyboard, timing, random, memory and video calls on the emulated
 * PC. Most calls open with beginCall(), which lets the backend bring in host events, delivers the
 * scripted keys that are due and tells the observers. Waiting is left to the backend, so the same
 * code serves a real and a virtual clock. A run ends by a ProgramExit thrown from halt() or
 * endRun(), which can come out of nearly any call.
 */
#include "runtime/dos/Machine.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "runtime/dos/ProgramExit.h"
#include "runtime/dos/StopRequest.h"

namespace rt {
namespace {

constexpr std::uint32_t kRandomMultiplier = 0x08088405;
// A headless run without --max-ms ends this long after its script's last key: the orbit's
// last stage and the breakout poll the keyboard between Delays and would run for ever.
constexpr std::uint64_t kQuietEndMs = 60'000;

}  // namespace

Machine* currentMachine = nullptr;
void setMachine(Machine* m) { currentMachine = m; }

Machine::Machine(Backend& backend, MachineConfig config) : backend_(backend), config_(std::move(config)) {
    pc.opl = this;
}

// Clears the global only while it still points here, so a Machine set later stays current.
Machine::~Machine() {
    if (currentMachine == this) currentMachine = nullptr;
}

void Machine::startUp() {
    if (pc.mode != pc::VideoMode::Text80x25) pc.setMode(pc::VideoMode::Text80x25);
    // New text takes the colours already under the cursor; the mask drops the blink bit, so 0x87
    // becomes 0x07.
    textAttr = pc.text.attribute(pc.cursorColumn, pc.cursorRow) & 0x7F;
}

// Not to be called from an observer's own callback: the loops that notify walk this same vector.
void Machine::removeObserver(MachineObserver& observer) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), &observer), observers_.end());
}

// The order matters: the backend moves the clock first, keys due by then are delivered, and only
// then do observers look at the PC. Only the key-polling paths pass true; any other call shows
// that the show is doing something and restarts the count of empty polls.
void Machine::beginCall(bool emptyPollCounts) {
    if (stopRequested()) halt(kExitBreak);
    const std::uint64_t now = backend_.service(pc);
    deliverScriptedKeys(now);
    for (MachineObserver* observer : observers_) observer->onCall(pc, now);
    if (!emptyPollCounts) emptyPolls_ = 0;
}

void Machine::deliverScriptedKeys(std::uint64_t now) {
    // Stops at the first key not yet due, so the list has to be in time order; nextKey_ is the
    // first key not delivered.
    while (nextKey_ < config_.keys.size() && config_.keys[nextKey_].timeMs * 1000 <= now) {
        const BiosKey& key = config_.keys[nextKey_++].key;
        if (key.ctrlBreak) pc.keyboard.ctrlBreak = true;
        pc.keyboard.push(key.code);
    }
}

void Machine::giveKeyAt(std::uint64_t timeMs, BiosKey key) {
    // After the keys of that time already waiting, so equal times keep the order they came in.
    auto at = std::upper_bound(config_.keys.begin() + static_cast<std::ptrdiff_t>(nextKey_), config_.keys.end(), timeMs,
                               [](std::uint64_t ms, const ScriptedKey& scripted) { return ms < scripted.timeMs; });
    config_.keys.insert(at, ScriptedKey{timeMs, key});
}

// Never returns. Observers hear of the end before the throw, in quiet runs too.
void Machine::endRun(std::string_view reason) {
    const std::uint64_t nowUs = backend_.nowUs();
    const std::uint64_t t = nowUs / 1000;
    for (MachineObserver* observer : observers_) observer->onEnd(nowUs, reason);
    if (config_.quiet) throw ProgramExit{kExitStopped};
    std::fprintf(stderr, "loader: run stopped at %llu ms (%.*s)\n", static_cast<unsigned long long>(t),
                 static_cast<int>(reason.size()), reason.data());
    if (config_.keys.empty() && reason == "no-key") {
        std::fprintf(stderr, "loader: the show waits for a key at the warning; script the keys, for example "
                             "--keys 100:enter,33000:space,40000:a\n");
    }
    throw ProgramExit{kExitStopped};
}

// For a run that is to reach a given scene: once the script is used up, gives the key the current
// scene waits for, and returns true if it did. The comparison relies on Scene values being in the
// order of the show.
bool Machine::giveNeededKey() {
    if (!config_.reach || !scene_ || *scene_ >= *config_.reach) return false;
    if (keyWaiting() || nextKey_ < config_.keys.size()) return false;
    const std::uint64_t nowMs = backend_.nowUs() / 1000;
    if (givenInScene_) {
        // The key given in this scene was read and the show still polls here: it was discarded
        // (the orbit discards keys until its last stage). The next one comes at a later moment.
        givenInScene_ = false;
        // addedKeys_ thus keeps only the added keys that were not found discarded.
        addedKeys_.pop_back();
        if (nowMs == givenAtMs_) return false;
    }
    for (const SceneWait& wait : kSceneWaits) {
        if (wait.scene != *scene_) continue;
        // The clock stands on a whole ms here (Delays and scripted keys move it by whole ms),
        // so the same key in the script arrives at this very call.
        const ScriptedKey added{nowMs, *keyByName(wait.keyName)};
        // Appending keeps the list in order, since all earlier keys have been delivered; the time
        // is rounded down to the ms, so the delivery below takes it at once.
        config_.keys.push_back(added);
        addedKeys_.push_back(added);
        givenInScene_ = true;
        givenAtMs_ = nowMs;
        deliverScriptedKeys(backend_.nowUs());
        return true;
    }
    return false;
}

// One wait may end without a key, so callers test again afterwards. The closing beginCall()
// delivers scripted keys that came due meanwhile.
void Machine::waitForKeyArrival() {
    if (giveNeededKey()) return;
    std::optional<std::uint64_t> next;
    if (nextKey_ < config_.keys.size()) next = config_.keys[nextKey_].timeMs * 1000;
    if (!backend_.waitForKey(pc, next)) endRun("no-key");
    beginCall(true);
}

bool Machine::keyPressed() {
    beginCall(true);
    if (!keyWaiting()) giveNeededKey();
    if (keyWaiting()) {
        emptyPolls_ = 0;
        return true;
    }
    const std::uint64_t now = backend_.nowUs();
    // A clock that only waits can move, and that has stood still since the first empty poll, would
    // stand still for ever; the third such poll in a row therefore blocks instead of returning.
    const bool stillTime = backend_.clockRunsByItself() || now == emptySinceUs_;
    if (emptyPolls_ >= 2 && stillTime) {
        // A busy-wait: nothing can change until a key comes.
        waitForKeyArrival();
        return keyWaiting();
    }
    if (emptyPolls_ == 0) emptySinceUs_ = now;
    ++emptyPolls_;
    return false;
}

void Machine::checkBreak() {
    if (!pc.keyboard.ctrlBreak) return;
    pc.keyboard.ctrlBreak = false;
    // Goes straight to consoleChar(), because write() would start another call and check for the
    // break again.
    for (const char ch : std::string_view("^C\r\n")) consoleChar(static_cast<std::uint8_t>(ch));
    halt(kExitBreak);
}

// A key without an ASCII code takes two calls: F1, stored as 0x3B00, gives 0 first and 0x3B on the
// next call, held in pendingScan_ between them.
std::uint8_t Machine::readKey() {
    beginCall();
    checkBreak();
    if (pendingScan_) {
        const std::uint8_t scan = *pendingScan_;
        pendingScan_.reset();
        return scan;
    }
    while (pc.keyboard.empty()) {
        waitForKeyArrival();
        // The break may have come during the wait, and has to win over any key read below.
        checkBreak();
    }
    const std::uint16_t code = pc.keyboard.pop();
    const auto ascii = static_cast<std::uint8_t>(code & 0xFF);
    if (ascii == 0) pendingScan_ = static_cast<std::uint8_t>(code >> 8);
    return ascii;
}

void Machine::delay(std::uint16_t ms) {
    beginCall();
    const std::uint64_t now = backend_.nowUs();
    if (config_.maxMs) {
        // Limits are tested only here, so a run ends at the first Delay at or after its limit, not
        // in the middle of one.
        if (now / 1000 >= *config_.maxMs) endRun("max-ms");
    } else if (!backend_.clockRunsByItself() && nextKey_ == config_.keys.size()) {
        const std::uint64_t lastKeyMs = config_.keys.empty() ? 0 : config_.keys.back().timeMs;
        // With a last key at 40000 ms the run ends at the first Delay from 100000 ms on.
        if (now / 1000 >= lastKeyMs + kQuietEndMs) endRun("no-key");
    }
    ++delayCalls;
    for (MachineObserver* observer : observers_) observer->onDelay(pc, delayCalls, now, ms);
    // A zero Delay is still counted and shown to observers; it only skips the wait.
    if (ms == 0) return;
    backend_.waitFor(pc, now, static_cast<std::uint64_t>(ms) * 1000);
}

void Machine::gotoXY(std::uint8_t column, std::uint8_t row) {
    beginCall();
    // Columns and rows count from 1 here and from 0 in pc; a position off the screen leaves the
    // cursor where it was.
    if (column < 1 || column > pc::TextPage::kColumns || row < 1 || row > pc::TextPage::kRows) return;
    pc.cursorColumn = column - 1;
    pc.cursorRow = row - 1;
}

// The column stays as it is. On the bottom row the text moves up one row instead, and the freed
// row is blanked in the current textAttr.
void Machine::lineFeed() {
    if (pc.cursorRow < pc::TextPage::kRows - 1) {
        ++pc.cursorRow;
        return;
    }
    constexpr std::size_t kRowBytes = pc::TextPage::kColumns * 2;
    std::memmove(pc.text.bytes.data(), pc.text.bytes.data() + kRowBytes, kRowBytes * (pc::TextPage::kRows - 1));
    for (int column = 0; column < pc::TextPage::kColumns; ++column) {
        pc.text.character(column, pc::TextPage::kRows - 1) = 0x20;
        pc.text.attribute(column, pc::TextPage::kRows - 1) = textAttr;
    }
}

void Machine::consoleChar(std::uint8_t ch) {
    switch (ch) {
        case 7: backend_.bell(); break;
        case 8:
            // Moves back without erasing, and stops at the left edge.
            if (pc.cursorColumn > 0) --pc.cursorColumn;
            break;
        case 10: lineFeed(); break;
        case 13: pc.cursorColumn = 0; break;
        default:
            pc.text.character(pc.cursorColumn, pc.cursorRow) = ch;
            pc.text.attribute(pc.cursorColumn, pc.cursorRow) = textAttr;
            // Wraps as soon as the last column is filled, so a character in the bottom right
            // corner scrolls the screen at once.
            if (++pc.cursorColumn == pc::TextPage::kColumns) {
                pc.cursorColumn = 0;
                lineFeed();
            }
            break;
    }
}

void Machine::write(std::string_view text) {
    beginCall();
    checkBreak();
    for (const char ch : text) consoleChar(static_cast<std::uint8_t>(ch));
}

void Machine::writeLn() {
    beginCall();
    checkBreak();
    consoleChar(13);
    consoleChar(10);
}

std::uint16_t Machine::random(std::uint16_t range) {
    beginCall();
    randSeed = randSeed * kRandomMultiplier + 1;
    // The high half of the product scales the seed to 0 up to range - 1: a seed of 0x80000000 and
    // a range of 100 give 50. A range of 0 gives 0, yet still advances the seed.
    return static_cast<std::uint16_t>((static_cast<std::uint64_t>(randSeed) * range) >> 32);
}

void Machine::randomize() {
    beginCall();
    // The run's own clock is added to the configured start time, wrapping at midnight, so a
    // virtual clock gives the same seed every time.
    const std::uint32_t cs = static_cast<std::uint32_t>((config_.startCentiseconds + nowMs() / 10) % kCentisecondsPerDay);
    const std::uint32_t hours = cs / 360000;
    const std::uint32_t minutes = cs / 6000 % 60;
    const std::uint32_t seconds = cs / 100 % 60;
    const std::uint32_t hundredths = cs % 100;
    // Packed as seconds, hundredths, hours, minutes from the top byte down: 12:32:03.45 gives
    // 0x032D0C20.
    randSeed = (seconds * 256 + hundredths) << 16 | (hours * 256 + minutes);
}

FarPtr Machine::getMem(std::uint16_t size) {
    beginCall();
    // There is a single heap block: a second request fails just as one that is too large does.
    if (heapObtained_ || size > config_.heapBytes) {
        if (!config_.quiet) std::fprintf(stderr, "Runtime error 203 at 0000:0000.\n");
        halt(kExitHeapError);
    }
    heapObtained_ = true;
    pc.heap.clear();
    return {pc::kHeapSegment, 0};
}

// The reference may be to scratch_, which the next such access overwrites, so it must not be kept.
// Text memory past the shown part counts as stray but is still stored, as long as it lies within
// the page.
std::uint8_t& Machine::memElsewhere(std::uint16_t seg, std::uint16_t ofs) {
    if (seg == pc::kBiosSegment) {
        scratch_ = pc.rom[ofs];  // writes to ROM go nowhere
        return scratch_;
    }
    if (seg == pc::kTextSegment) {
        if (ofs >= pc::TextPage::kShownBytes) ++strayAccesses;
        if (ofs < pc::TextPage::kSize) return pc.text.bytes[ofs];
    } else {
        ++strayAccesses;
    }
    scratch_ = 0;
    return scratch_;
}

// Null sends the caller to the byte-by-byte path through mem(); the heap counts only once getMem()
// has handed it out.
std::uint8_t* Machine::wholeSegment(std::uint16_t seg) {
    if (seg == pc::kGraphicsSegment) return pc.graphics.bytes.data();
    if (seg == pc::kHeapSegment && heapObtained_) return pc.heap.bytes.data();
    return nullptr;
}

void Machine::move(FarPtr source, FarPtr dest, std::uint16_t count) {
    beginCall();
    if (count == 0) return;
    // A block that wraps past neither segment's end is one memmove: the same bytes as either copy direction below.
    std::uint8_t* from = wholeSegment(source.seg);
    std::uint8_t* to = wholeSegment(dest.seg);
    // The sums are ints and do not wrap: offset 65520 with 32 bytes gives 65552 and goes to the
    // loops below, where the 16-bit cast carries on at offset 0.
    if (from != nullptr && to != nullptr && source.ofs + count <= 65536 && dest.ofs + count <= 65536) {
        std::memmove(to + dest.ofs, from + source.ofs, count);
        return;
    }
    // Copy from the end down when the destination lies above the source, as the runtime does.
    if (source.seg == dest.seg && source.ofs < dest.ofs) {
        // Going down reads each overlapped byte before it is overwritten: moving 3 bytes from
        // offset 0 to 1 copies byte 2, then 1, then 0.
        for (std::uint16_t i = count; i-- > 0;) {
            mem(dest.seg, static_cast<std::uint16_t>(dest.ofs + i)) = mem(source.seg, static_cast<std::uint16_t>(source.ofs + i));
        }
        return;
    }
    for (std::uint16_t i = 0; i < count; ++i) {
        mem(dest.seg, static_cast<std::uint16_t>(dest.ofs + i)) = mem(source.seg, static_cast<std::uint16_t>(source.ofs + i));
    }
}

// The source is host memory: count bytes must be readable from it, and they must not overlap the
// destination, because of the memcpy.
void Machine::move(const std::uint8_t& source, FarPtr dest, std::uint16_t count) {
    beginCall();
    const std::uint8_t* from = &source;
    std::uint8_t* to = wholeSegment(dest.seg);
    if (to != nullptr && dest.ofs + count <= 65536) {
        std::memcpy(to + dest.ofs, from, count);
        return;
    }
    for (std::uint16_t i = 0; i < count; ++i) mem(dest.seg, static_cast<std::uint16_t>(dest.ofs + i)) = from[i];
}

void Machine::halt(int code) { throw ProgramExit{code}; }

void Machine::enterScene(Scene scene) {
    scene_ = scene;
    // The show moved on, so a key given in the last scene did its work and stays in addedKeys_.
    givenInScene_ = false;
    const std::uint64_t now = backend_.nowUs();
    for (MachineObserver* observer : observers_) observer->onScene(now, scene);
}

void Machine::setVideoMode(std::uint8_t mode) {
    beginCall();
    pc.setMode(mode == 0x13 ? pc::VideoMode::Graphics320x200 : pc::VideoMode::Text80x25);
    const std::uint64_t now = backend_.nowUs();
    // Observers get the mode that was set, not the one asked for: anything but 0x13 becomes text
    // and is told as 0x03.
    for (MachineObserver* observer : observers_) observer->onMode(now, mode == 0x13 ? 0x13 : 0x03);
}

void Machine::setCursorShape(std::uint16_t shape) {
    beginCall();
    pc.setCursorShape(shape);
    const std::uint64_t now = backend_.nowUs();
    for (MachineObserver* observer : observers_) observer->onCursor(now, shape);
}

// No beginCall() here: a register write delivers no keys and leaves the count of empty polls
// alone.
void Machine::writeRegister(std::uint8_t reg, std::uint8_t value) {
    const std::uint64_t now = backend_.nowUs();
    for (MachineObserver* observer : observers_) observer->onOplWrite(now, reg, value);
}

std::uint8_t Machine::readStatus() { return oplStatus; }

}  // namespace rt
