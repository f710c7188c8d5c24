// The jump keys: which scene each goes to, the keys a jump replays, and whole runs of the host
// program on a live host whose clock, events and screen the test drives.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "loader/Loader.h"
#include "runtime/display/PictureTracker.h"
#include "runtime/dos/Machine.h"
#include "runtime/host/HostMain.h"
#include "runtime/host/Jumps.h"
#include "runtime/realtime/LiveHost.h"
#include "runtime/realtime/LivePlatform.h"
#include "runtime/realtime/LiveShow.h"
#include "runtime/sound/LiveSound.h"

namespace {

using rt::HostCommand;
using rt::Scene;

constexpr std::uint64_t kSecondUs = 1'000'000;

TEST(JumpTarget, EachKeyPicksItsScene) {
    // The pong entered at 6.41 s, after the warning and the snake at 0.
    const std::vector<host::SceneEntry> toPong = {{Scene::Warning, 0}, {Scene::Snake, 0}, {Scene::Pong, 6'410'000}};
    const std::vector<host::SceneEntry> toBreakout = {{Scene::Warning, 0},         {Scene::Snake, 0},
                                                      {Scene::Pong, 6'410'000},    {Scene::Gameover, 19'755'000},
                                                      {Scene::Orbit, 20'930'000},  {Scene::Credits, 33'004'000},
                                                      {Scene::Breakout, 33'754'000}};
    const std::vector<host::SceneEntry> atWarning = {{Scene::Warning, 0}};
    struct Case {
        const char* what;
        HostCommand key;
        const std::vector<host::SceneEntry>& entered;
        std::uint64_t nowUs;
        std::optional<Scene> expected;
    };
    const Case cases[] = {
        {"next from the pong", HostCommand::NextScene, toPong, 9 * kSecondUs, Scene::Gameover},
        {"next from the warning", HostCommand::NextScene, atWarning, 5 * kSecondUs, Scene::Snake},
        {"next past the last scene", HostCommand::NextScene, toBreakout, 40 * kSecondUs, std::nullopt},
        {"back well into a scene", HostCommand::SceneStart, toPong, 9 * kSecondUs, Scene::Pong},
        {"back 2 s into it exactly", HostCommand::SceneStart, toPong, 8'410'000, Scene::Pong},
        {"back just before 2 s", HostCommand::SceneStart, toPong, 8'409'999, Scene::Snake},
        {"back at the scene's start", HostCommand::SceneStart, toPong, 6'410'000, Scene::Snake},
        {"back at the warning's start", HostCommand::SceneStart, atWarning, 500'000, Scene::Warning},
        {"back in the breakout", HostCommand::SceneStart, toBreakout, 34 * kSecondUs, Scene::Credits},
        {"home from the breakout", HostCommand::ShowStart, toBreakout, 40 * kSecondUs, Scene::Warning},
        {"home at the warning", HostCommand::ShowStart, atWarning, 100, Scene::Warning},
    };
    for (const Case& c : cases) EXPECT_EQ(host::jumpTarget(c.key, c.entered, c.nowUs), c.expected) << c.what;
}

rt::ScriptedKey key(std::uint64_t ms, std::uint16_t code) { return {ms, rt::BiosKey{code}}; }

TEST(ReplayKeys, TheScriptWholeAndTheKeysGivenUpToThePointInTimeOrder) {
    const std::vector<rt::ScriptedKey> script = {key(0, 0x1C0D), key(7000, 0x4800), key(33000, 0x3920)};
    const std::vector<rt::ScriptedKey> given = {key(6999, 0x5000), key(7000, 0x5000), key(9000, 0x4800), key(9001, 0x011B)};
    const std::vector<rt::ScriptedKey> keys = host::replayKeys(script, given, 9000);
    const std::vector<std::pair<std::uint64_t, std::uint16_t>> expected = {
        {0, 0x1C0D}, {6999, 0x5000}, {7000, 0x4800}, {7000, 0x5000}, {9000, 0x4800}, {33000, 0x3920}};
    ASSERT_EQ(keys.size(), expected.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(keys[i].timeMs, expected[i].first) << i;
        EXPECT_EQ(keys[i].key.code, expected[i].second) << i;
    }
}

TEST(ReplayKeys, TheKeysGivenAreWhatAReplayDeliveredBesidesTheScript) {
    const std::vector<rt::ScriptedKey> script = {key(0, 0x1C0D), key(7000, 0x4800), key(33000, 0x3920)};
    // Delivered up to 7 s: the script's two, a key typed at the same moment as one of them, one added.
    const std::vector<rt::ScriptedKey> delivered = {key(0, 0x1C0D), key(6999, 0x5000), key(7000, 0x4800), key(7000, 0x4800),
                                                    key(7001, 0x3920)};
    const std::vector<rt::ScriptedKey> given = host::keysBesides(delivered, script);
    ASSERT_EQ(given.size(), 3u);
    EXPECT_EQ(given[0].timeMs, 6999u);
    EXPECT_EQ(given[1].timeMs, 7000u);
    EXPECT_EQ(given[2].key.code, 0x3920);
}

// What the host does, in order, each once the show's clock reads its time.
struct DrivenEvent {
    std::uint64_t showUs;
    std::optional<HostCommand> command;  // else a key typed and let go
    std::uint16_t word = 0;
};

// The sound as the live host hears it: each write, and each restart.
class HeardSound final : public rt::LiveSound {
public:
    struct Heard {
        std::uint64_t timeUs;
        int reg;  // -1: a restart
        std::uint8_t value;
    };
    explicit HeardSound(std::vector<Heard>& heard) : heard_(heard) {}
    void oplWrite(std::uint64_t timeUs, std::uint8_t reg, std::uint8_t value) override { heard_.push_back({timeUs, reg, value}); }
    void restart() override { heard_.push_back({0, -1, 0}); }
    void drain(int) override {}
    bool addListener(rt::PlayedSamples&, std::string& error) override {
        error = "no samples";
        return false;
    }
    void removeListener(rt::PlayedSamples&) override {}
    std::uint64_t droppedWrites() const override { return 0; }
    void setMuted(bool) override {}
    bool muted() const override { return false; }
    void setVolumePercent(int) override {}

private:
    std::vector<Heard>& heard_;
};

// Each Delay of each run the host program starts (a jump starts one): its time and the screens.
struct DelaySeen {
    int run;
    std::uint64_t nowUs;
    std::uint32_t graphicsCrc;
    std::uint32_t textCrc;
    std::uint32_t pictureCrc;  // of what the display shows
};

class DelayLog final : public rt::MachineObserver {
public:
    DelayLog(std::vector<DelaySeen>& seen, int run) : seen_(seen), run_(run) {}
    void onDelay(const pc::Pc& pc, std::uint64_t, std::uint64_t nowUs, std::uint16_t) override {
        pc::renderDisplay(pc, pc::BlinkPhase::at(nowUs), picture_);
        seen_.push_back({run_, nowUs, crcOf(pc.graphics.bytes.data(), pc.graphics.bytes.size()),
                         crcOf(pc.text.bytes.data(), pc.text.bytes.size()), crcOf(picture_.rgb.data(), picture_.rgb.size())});
    }
    static std::uint32_t crcOf(const std::uint8_t* bytes, std::size_t size) {
        return static_cast<std::uint32_t>(::crc32(::crc32(0L, Z_NULL, 0), bytes, static_cast<uInt>(size)));
    }

private:
    std::vector<DelaySeen>& seen_;
    int run_;
    pc::Image picture_;
};

// A picture shown: when, on the show's clock, and what.
struct Shown {
    std::uint64_t showUs;
    std::uint32_t crc;
};

// What one run of the host program on the driven host gave.
struct DrivenRun {
    int exitCode = 0;
    std::vector<DelaySeen> delays;
    std::vector<Shown> shown;
    std::vector<HeardSound::Heard> heard;
    int machines = 0;
};

// A live host on a clock the test drives: sleeps end on time, events come as the test lists
// them, a picture is drawn at once.
class DrivenHost final : public rt::LiveHost, private rt::LivePlatform, private rt::LiveScreen {
public:
    DrivenHost(std::vector<DrivenEvent> events, DrivenRun& out) : events_(std::move(events)), out_(out), show_(*this) {}

    rt::LiveShow& show() override { return show_; }
    std::unique_ptr<rt::LiveSound> openSound(std::string&) override { return std::make_unique<HeardSound>(out_.heard); }
    void attach(rt::Machine& machine) override {
        logs_.push_back(std::make_unique<DelayLog>(out_.delays, out_.machines++));
        machine.addObserver(*logs_.back());
    }
    void starting() override { show_.startClock(); }
    std::optional<rt::WindowState> state() const override { return std::nullopt; }
    void ending(const pc::Pc&, int) override {}

private:
    std::uint64_t monoUs() const override { return nowUs_; }
    void sleepUntil(std::uint64_t monoUs) override { nowUs_ = std::max(nowUs_, monoUs); }
    void waitForEvent(std::uint64_t monoUs) override {
        std::uint64_t wake = monoUs;
        if (next_ < events_.size()) wake = std::min(wake, std::max(nowUs_, show_.clock().monoOf(events_[next_].showUs)));
        sleepUntil(wake);
    }
    void takeEvents(rt::LiveShow& show, pc::Pc& pc, bool) override {
        // One a look, as a person types them.
        if (next_ == events_.size() || show.nowUs() < events_[next_].showUs) return;
        const DrivenEvent event = events_[next_++];
        if (!event.command) {
            show.keyDown(pc, event.word, event.word, false);
            show.keyUp(event.word);
            return;
        }
        if (rt::HostCommands* commands = show.hostCommands()) commands->run(*event.command, pc, show.nowUs());
    }
    std::optional<std::uint16_t> repeatWord(int) override { return std::nullopt; }
    void looked(const rt::LiveShow&, std::uint64_t) override {}
    rt::LiveScreen& screen() override { return *this; }

    Result present(const pc::Pc& pc, pc::BlinkPhase phase, std::uint64_t) override {
        if (tracker_.update(pc, phase).empty()) return Result::Unchanged;
        const pc::Image& picture = tracker_.picture();
        out_.shown.push_back({show_.clock().at(nowUs_), DelayLog::crcOf(picture.rgb.data(), picture.rgb.size())});
        return Result::Shown;
    }
    bool busy() const override { return false; }
    void relayout() override { tracker_.invalidate(); }
    const pc::Image& picture() const override { return tracker_.picture(); }

    std::vector<DrivenEvent> events_;
    std::size_t next_ = 0;
    DrivenRun& out_;
    std::uint64_t nowUs_ = 5 * kSecondUs;
    rt::LiveShow show_;
    rt::PictureTracker tracker_;
    std::vector<std::unique_ptr<DelayLog>> logs_;
};

// The host program's run with these options on the driven host with these events.
DrivenRun runDriven(std::vector<std::string> args, std::vector<DrivenEvent> events) {
    static std::vector<DrivenEvent>* pending = nullptr;
    static DrivenRun* result = nullptr;
    DrivenRun run;
    pending = &events;
    result = &run;
    host::Platform platform;
    platform.openLive = [](const rt::WindowOptions&, std::string&) -> std::unique_ptr<rt::LiveHost> {
        return std::make_unique<DrivenHost>(*pending, *result);
    };
    args.insert(args.begin(), "loader");
    args.push_back("--clock");
    args.push_back("00:00:00.00");
    std::vector<const char*> argv;
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    run.exitCode = host::hostMain(static_cast<int>(argv.size()), argv.data(), show::runLoader, platform);
    return run;
}

constexpr std::uint16_t kUp = 0x4800;
constexpr std::uint16_t kDown = 0x5000;

// The Delays of the run's last machine from fromUs on, as (time, graphics, text).
std::vector<std::array<std::uint64_t, 3>> delaysFrom(const DrivenRun& run, std::uint64_t fromUs) {
    std::vector<std::array<std::uint64_t, 3>> seen;
    for (const DelaySeen& delay : run.delays) {
        if (delay.run == run.machines - 1 && delay.nowUs >= fromUs) seen.push_back({delay.nowUs, delay.graphicsCrc, delay.textCrc});
    }
    return seen;
}

// A pong played with typed keys, then Ctrl+PgUp in the game-over well past its start and
// Ctrl+PgDn: the run goes on as the one without the jumps, the keys played replayed.
TEST(DrivenJumps, APongPlayedStaysAsItWasPlayed) {
    const std::vector<DrivenEvent> played = {{500'000, std::nullopt, 0x1C0D}, {7'000'000, std::nullopt, kUp},
                                             {7'300'000, std::nullopt, kUp},  {8'000'000, std::nullopt, kDown},
                                             {11'000'000, std::nullopt, kUp}, {15'500'000, std::nullopt, kDown}};
    // Played so, the pong lasts until 23,116 ms, the orbit begins at 24,291 ms.
    const DrivenRun straight = runDriven({"--max-ms", "26000"}, played);
    ASSERT_EQ(straight.exitCode, 124);
    ASSERT_EQ(straight.machines, 1);

    std::vector<DrivenEvent> jumping = played;
    // 1.2 s into the orbit: back to the game-over's start; then on to the orbit.
    jumping.push_back({25'500'000, HostCommand::SceneStart});
    jumping.push_back({23'500'000, HostCommand::NextScene});
    const DrivenRun jumped = runDriven({"--max-ms", "26000"}, jumping);
    ASSERT_EQ(jumped.exitCode, 124);
    ASSERT_EQ(jumped.machines, 3);

    // The run of the second jump, replayed from the start and live from the orbit on, is the
    // run without jumps, Delay for Delay.
    const auto after = delaysFrom(jumped, 0);
    ASSERT_FALSE(after.empty());
    const auto expected = delaysFrom(straight, after.front()[0]);
    EXPECT_EQ(after, expected);
    // The game-over replayed by the first jump was the one the played pong left.
    std::vector<std::array<std::uint64_t, 3>> gameover;
    for (const DelaySeen& delay : jumped.delays) {
        if (delay.run == 1) gameover.push_back({delay.nowUs, delay.graphicsCrc, delay.textCrc});
    }
    const auto straightPart = delaysFrom(straight, 0);
    for (const auto& delay : gameover) {
        const auto same = std::find_if(straightPart.begin(), straightPart.end(), [&](const auto& d) { return d[0] == delay[0]; });
        ASSERT_NE(same, straightPart.end());
        EXPECT_EQ(*same, delay) << "at " << delay[0] << " us";
    }
}

// Ctrl+PgUp in the first pong round shows the round's first picture again, at once; Ctrl+Home
// goes back to the warning, which waits again, and a key typed there goes on.
TEST(DrivenJumps, BackToTheRoundsFirstPictureAndHomeToTheWarning) {
    const DrivenRun straight = runDriven({"--keys", "0:enter", "--max-ms", "9000"}, {});
    // The pong's first picture: the display at its first Delay, at 6,410 ms.
    const auto first = std::find_if(straight.delays.begin(), straight.delays.end(),
                                    [](const DelaySeen& d) { return d.nowUs == 6'410'000; });
    ASSERT_NE(first, straight.delays.end());

    const DrivenRun jumped = runDriven({"--keys", "0:enter", "--max-ms", "9000"},
                                       {{8'900'000, HostCommand::SceneStart}, {6'500'000, HostCommand::ShowStart}});
    ASSERT_EQ(jumped.machines, 3);
    // The first picture after the jump is the pong's first, shown on the show's clock at the pong's start.
    const auto before = std::find_if(jumped.shown.begin(), jumped.shown.end(), [](const Shown& s) { return s.showUs >= 8'800'000; });
    ASSERT_NE(before, jumped.shown.end()) << "no picture shown before the jump";
    const auto back = std::find_if(before, jumped.shown.end(), [](const Shown& s) { return s.showUs < 8'800'000; });
    ASSERT_NE(back, jumped.shown.end());
    EXPECT_EQ(back->crc, first->pictureCrc);
    EXPECT_EQ(back->showUs, 6'410'000u);
    // After Ctrl+Home the script's Enter at 0 comes again: the show goes on from the warning.
    EXPECT_EQ(jumped.exitCode, 124);
}

// A jump that cannot get there leaves the run where it was: Ctrl+PgDn in the pong of a run that
// --max-ms ends before the game-over, and Ctrl+PgDn in the breakout, the last scene.
TEST(DrivenJumps, AJumpThatCannotGetThereLeavesTheRunAsItWas) {
    const DrivenRun straight = runDriven({"--keys", "0:enter", "--max-ms", "15000"}, {});
    const DrivenRun jumped = runDriven({"--keys", "0:enter", "--max-ms", "15000"}, {{10'000'000, HostCommand::NextScene}});
    EXPECT_EQ(jumped.exitCode, 124);
    EXPECT_EQ(jumped.machines, 3);
    EXPECT_EQ(delaysFrom(jumped, 0), delaysFrom(straight, 0));

    const DrivenRun last = runDriven({"--keys", "0:enter,33000:space", "--start", "breakout", "--max-ms", "36000"},
                                     {{34'000'000, HostCommand::NextScene}});
    EXPECT_EQ(last.exitCode, 124);
    EXPECT_EQ(last.machines, 1);
}

// A jump drops the sound not yet heard and starts the chip again; the breakout's tones after it
// are the replayed run's, from the point jumped to.
TEST(DrivenJumps, TheSoundStartsAgainAtTheJump) {
    const DrivenRun jumped = runDriven({"--keys", "0:enter,33000:space", "--start", "breakout", "--max-ms", "40000"},
                                       {{37'000'000, HostCommand::SceneStart}});
    const auto restart = std::find_if(jumped.heard.begin(), jumped.heard.end(), [](const auto& h) { return h.reg < 0; });
    ASSERT_NE(restart, jumped.heard.end());
    ASSERT_GT(restart - jumped.heard.begin(), 0) << "no tone before the jump";
    // Every write after it is the replayed breakout's, from its start on.
    for (auto heard = restart + 1; heard != jumped.heard.end(); ++heard) EXPECT_GE(heard->timeUs, 33'754'000u);
    EXPECT_EQ(std::count_if(jumped.heard.begin(), jumped.heard.end(), [](const auto& h) { return h.reg < 0; }), 1);
}

}  // namespace
