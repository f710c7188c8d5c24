#include "runtime/host/HostMain.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/capture/OplTap.h"
#include "runtime/capture/OutputFile.h"
#include "runtime/capture/SnapshotTaker.h"
#include "runtime/capture/Trace.h"
#include "runtime/capture/VideoRecorder.h"
#include "runtime/dos/Machine.h"
#include "runtime/dos/ProgramExit.h"
#include "runtime/dos/RunShow.h"
#include "runtime/headless/HeadlessBackend.h"
#include "runtime/host/Jumps.h"
#include "runtime/host/Options.h"
#include "runtime/host/Rehearsal.h"
#include "runtime/host/ReplayBackend.h"
#include "runtime/host/SoundOutputs.h"
#include "runtime/host/StopSignals.h"
#include "runtime/host/WindowCommands.h"
#include "runtime/platform/Console.h"
#include "runtime/realtime/MonotonicClock.h"

namespace host {
namespace {

// One line on stderr, whatever bytes the message names.
void report(const char* prefix, const std::string& message) {
    const std::string line = rt::shownName(message);
    if (prefix[0] == '\0') {
        std::fprintf(stderr, "loader: %s\n", line.c_str());
    } else {
        std::fprintf(stderr, "loader: %s: %s\n", prefix, line.c_str());
    }
}

// Every capture's place is tried before anything opens, so a bad path never flashes a window.
std::optional<int> checkOutputs(const Options& options) {
    std::string message;
    for (const auto& snap : options.snapshots) {
        if (!rt::OutputFile::probe(snap.path, message)) {
            report("--snap", message);
            return rt::kExitUsage;
        }
    }
    for (const auto& [option, path] : {std::pair{"--trace", &options.tracePath}, std::pair{"--wav", &options.wavPath},
                                       std::pair{"--dro", &options.droPath}}) {
        if (!path->empty() && !rt::OutputFile::probe(*path, message)) {
            report(option, message);
            return rt::kExitUsage;
        }
    }
    if (!options.recordPath.empty()) {
        int failure = rt::kExitUsage;
        if (!rt::VideoRecorder::check(options.recordPath, message, failure)) {
            report("--record", message);
            return failure;
        }
    }
    return std::nullopt;
}

rt::MachineConfig machineConfig(const Options& options) {
    rt::MachineConfig config;
    config.keys = replayKeys(options.keys, options.addedKeys, UINT64_MAX);
    config.maxMs = options.maxMs;
    config.startCentiseconds = options.clockCentiseconds.value_or(options.headless ? 0 : localTimeCentiseconds());
    if (options.heapBytes) config.heapBytes = *options.heapBytes;
    return config;
}

const char* jumpKeyName(rt::HostCommand key) {
    switch (key) {
        case rt::HostCommand::NextScene: return "Ctrl+PgDn";
        case rt::HostCommand::SceneStart: return "Ctrl+PgUp";
        default: return "Ctrl+Home";
    }
}

// Thrown out of the show by a jump key; the run starts again, replayed to the scene.
struct ShowJump {
    rt::HostCommand key;
    rt::Scene scene;
    std::uint64_t fromUs;
};

// The command line's first capture, which records one run from its start: jumps would make it
// something else. Empty: none.
std::string recordingOption(const Options& options) {
    if (!options.tracePath.empty()) return "--trace";
    if (!options.wavPath.empty()) return "--wav";
    if (!options.droPath.empty()) return "--dro";
    if (!options.recordPath.empty()) return "--record";
    if (!options.snapshots.empty()) return "--snap";
    return {};
}

// Everything one run is made of, in the order it is set up; the composition root.
class Run final : private Jumper {
public:
    Run(const Options& options, const Platform& platform) : options_(options), platform_(platform) {}

    // An empty result means carry on; a number is the exit code. Call openBackend, openCaptures
    // and play in that order, once each.
    std::optional<int> openBackend();
    std::optional<int> openCaptures();
    int play(ShowProgram show);

private:
    int finish(int code);
    void keepSettings() const;
    // --start or a jump in the window: the replay has reached the start point, real time begins.
    void goLive(pc::Pc& pc);
    // The machine of one run from its start: live from liveFromUs_ on, when there is one, or from
    // where a jump's replay gets to.
    void makeMachine(rt::Backend& live, std::vector<rt::ScriptedKey> keys);
    void jump(rt::HostCommand key, std::uint64_t showUs) override;
    // After a jump has left the show: the run again from its start, replayed to where the jump goes.
    // toScene: to the jump's scene, else back to where the jump was made.
    void startAgain(const ShowJump& jump, bool toScene);
    // The jump's replay has got to its scene, at nowUs.
    void arrive(std::uint64_t nowUs);

    const Options& options_;
    const Platform& platform_;
    std::unique_ptr<rt::HeadlessBackend> headless_;
    std::unique_ptr<rt::LiveHost> live_;
    std::unique_ptr<ReplayBackend> replay_;
    std::optional<std::uint64_t> liveFromUs_;
    bool liveFailed_ = false;
    std::unique_ptr<rt::Machine> machine_;
    rt::Trace trace_;
    std::unique_ptr<rt::SnapshotTaker> snapshots_;
    rt::OplTap oplTap_;
    SoundOutputs sound_;
    rt::VideoRecorder recorder_;     // --record
    rt::VideoRecorder keyRecorder_;  // the window's video recording key
    std::unique_ptr<WindowCommands> commands_;
    SceneLog scenes_;
    // From a jump leaving the show to its first picture, for --stats.
    std::optional<std::uint64_t> jumpedAtUs_;
    std::optional<ShowJump> jump_;  // the last jump made
    bool jumpToScene_ = false;
    std::unique_ptr<rt::MachineObserver> arrival_;
    std::vector<std::uint64_t> jumpUs_;
    // The keys the live run was given besides the script's, at the host or to get to a start point.
    std::vector<rt::ScriptedKey> given_;
};

void Run::makeMachine(rt::Backend& live, std::vector<rt::ScriptedKey> keys) {
    rt::Backend* backend = &live;
    replay_.reset();
    if (liveFromUs_ || jump_) {
        replay_ = std::make_unique<ReplayBackend>(live, liveFromUs_, [this](pc::Pc& pc) { goLive(pc); });
        backend = replay_.get();
    }
    rt::MachineConfig config = machineConfig(options_);
    config.keys = std::move(keys);
    machine_ = std::make_unique<rt::Machine>(*backend, std::move(config));
    scenes_.clear();
    machine_->addObserver(scenes_);
    live_->attach(*machine_);
    // The host's keys reach the PC as scripted keys do, so a replay of the run gives them to the same calls.
    live_->show().setKeyTaker([this](std::uint64_t dueMs, rt::BiosKey key) {
        given_.push_back({dueMs, key});
        machine_->giveKeyAt(dueMs, key);
    });
}

std::optional<int> Run::openBackend() {
    std::string message;
    if (options_.headless) {
        headless_ = std::make_unique<rt::HeadlessBackend>();
        machine_ = std::make_unique<rt::Machine>(*headless_, machineConfig(options_));
        return std::nullopt;
    }
    rt::WindowOptions asked;
    asked.scaling = options_.scaling;
    asked.fullscreen = options_.fullscreen;
    asked.scanlines = options_.scanlines;
    asked.size = options_.windowSize;
    asked.position = options_.windowPosition;
    if (platform_.openLive != nullptr) {
        live_ = platform_.openLive(asked, message);
    } else {
        message = platform_.noLive;
    }
    if (!live_) {
        std::fprintf(stderr, "loader: %s\nTry 'loader --headless' to run without a display.\n", message.c_str());
        return rt::kExitHostFailure;
    }
    liveFromUs_ = options_.startUs;
    given_ = options_.addedKeys;
    makeMachine(live_->show(), machineConfig(options_).keys);
    // The monitor shows the PC's screen from the start, not once the sound device is open; with a
    // start point, nothing before it is shown.
    if (!liveFromUs_) live_->show().presentNow(machine_->pc);
    return std::nullopt;
}

std::optional<int> Run::openCaptures() {
    std::string message;
    if (!options_.tracePath.empty()) {
        if (!trace_.open(options_.tracePath, message)) {
            report("--trace", message);
            return rt::kExitUsage;
        }
        machine_->addObserver(trace_);
    }
    snapshots_ = std::make_unique<rt::SnapshotTaker>(options_.snapshots);
    machine_->addObserver(*snapshots_);

    if (!sound_.open(options_, live_.get(), message)) {
        report("", message);
        return rt::kExitUsage;
    }
    sound_.attach(oplTap_);
    // Each video recorder hears the chip and the scenes from the start: the key's may begin at any time.
    if (!options_.recordPath.empty()) {
        oplTap_.sinks.push_back(&recorder_);
        machine_->addObserver(recorder_);
    }
    if (live_) {
        oplTap_.sinks.push_back(&keyRecorder_);
        machine_->addObserver(keyRecorder_);
    }
    machine_->addObserver(oplTap_);

    if (live_) {
        rt::LiveSound* audio = sound_.live();
        if (audio != nullptr && options_.volumePercent) audio->setVolumePercent(*options_.volumePercent);
        const bool liveWav = audio != nullptr && !options_.wavPath.empty();
        commands_ = std::make_unique<WindowCommands>(audio, keyRecorder_,
                                                     options_.recordPath.empty() ? nullptr : &recorder_, liveWav,
                                                     options_.mute);
        commands_->setJumper(this);
        live_->show().setHostCommands(commands_.get());
    }
    if (headless_ && !options_.recordPath.empty()) {
        headless_->onAdvance = [this](const pc::Pc& pc, std::uint64_t toUs) { recorder_.advanceTo(pc, toUs); };
    }
    // On real time the show never waits for the encoder; headless, every frame is encoded.
    const auto pacing = live_ ? rt::VideoEncoder::Pacing::ShowNeverWaits : rt::VideoEncoder::Pacing::ShowWaits;
    // With --start the video's first frame is the show at that point.
    const std::uint64_t recordFromUs = options_.startUs.value_or(machine_->nowUs());
    if (!options_.recordPath.empty() && !recorder_.start(options_.recordPath, recordFromUs, message, pacing)) {
        report("--record", message);
        return rt::kExitHostFailure;
    }
    return std::nullopt;
}

void Run::goLive(pc::Pc& pc) {
    live_->show().startClockAt(*liveFromUs_);
    if (jump_) {
        machine_->setQuiet(false);
        given_ = keysBesides(machine_->deliveredKeys(), options_.keys);
        if (jumpToScene_) {
            std::fprintf(stderr, "loader: %s: the %s at %llu ms\n", jumpKeyName(jump_->key),
                         std::string(rt::sceneName(jump_->scene)).c_str(),
                         static_cast<unsigned long long>(*liveFromUs_ / 1000));
        }
    }
    std::string message;
    if (!sound_.beginLive(message)) {
        report("", message);
        liveFailed_ = true;
    }
    live_->show().presentNow(pc);
    if (jumpedAtUs_) {
        jumpUs_.push_back(rt::monotonicUs() - *jumpedAtUs_);
        jumpedAtUs_.reset();
        live_->jumpShown();
    }
}

void Run::jump(rt::HostCommand key, std::uint64_t showUs) {
    const char* name = jumpKeyName(key);
    if (const std::string option = recordingOption(options_); !option.empty()) {
        std::fprintf(stderr, "loader: %s: no jumps in a run the command line records (%s)\n", name, option.c_str());
        return;
    }
    const std::optional<rt::Scene> scene = jumpTarget(key, scenes_.entered(), showUs);
    if (!scene) {
        std::fprintf(stderr, "loader: %s: the %s is the show's last scene\n", name,
                     std::string(rt::sceneName(scenes_.entered().back().scene)).c_str());
        return;
    }
    jumpedAtUs_ = rt::monotonicUs();
    throw ShowJump{key, *scene, showUs};
}

// A jump's replay, as it gets to the scene: real time takes over at the scene's first wait, and
// the keys given after its start (the part of the run gone back over) are forgotten.
class Arrival final : public rt::MachineObserver {
public:
    using Arrive = std::function<void(std::uint64_t nowUs)>;
    Arrival(rt::Scene scene, Arrive arrive) : scene_(scene), arrive_(std::move(arrive)) {}
    void onScene(std::uint64_t nowUs, rt::Scene scene) override {
        if (scene == scene_ && arrive_) std::exchange(arrive_, nullptr)(nowUs);
    }

private:
    rt::Scene scene_;
    Arrive arrive_;
};

void Run::startAgain(const ShowJump& jump, bool toScene) {
    const std::uint64_t fromMs = jump.fromUs / 1000;
    if (toScene) commands_->stopRecordings(machine_->pc, jump.fromUs);
    jump_ = jump;
    jumpToScene_ = toScene;
    liveFromUs_.reset();
    if (!toScene) liveFromUs_ = jump.fromUs;
    rt::setMachine(nullptr);
    makeMachine(live_->show(), replayKeys(options_.keys, given_, fromMs));
    // Quiet until it is seen: a replay that never gets there says so itself.
    machine_->setQuiet(true);
    if (toScene) {
        machine_->setReach(jump.scene);
        arrival_ = std::make_unique<Arrival>(jump.scene, [this](std::uint64_t nowUs) { arrive(nowUs); });
        machine_->addObserver(*arrival_);
    }
    machine_->addObserver(*snapshots_);
    keyRecorder_.runStartsAgain();
    machine_->addObserver(keyRecorder_);
    oplTap_.sinks.clear();
    sound_.startAgain();
    if (liveFromUs_) sound_.startAt(*liveFromUs_);
    sound_.attach(oplTap_);
    oplTap_.sinks.push_back(&keyRecorder_);
    machine_->addObserver(oplTap_);
    live_->show().restart();
}

void Run::arrive(std::uint64_t nowUs) {
    liveFromUs_ = nowUs;
    replay_->setStart(nowUs);
    sound_.startAt(nowUs);
    // The script's keys still to come, and none of those given after this point.
    const std::vector<rt::ScriptedKey> delivered = machine_->deliveredKeys();
    const std::size_t scriptDelivered = delivered.size() - keysBesides(delivered, options_.keys).size();
    machine_->arrived({options_.keys.begin() + static_cast<std::ptrdiff_t>(scriptDelivered), options_.keys.end()});
}

int Run::play(ShowProgram show) {
    if (live_) live_->starting();
    machine_->startUp();
    int shown = 0;
    for (;;) {
        try {
            shown = rt::runShow(*machine_, show);
            if (!replay_ || replay_->isLive() || !jump_ || !jumpToScene_) break;
            // The run ended in a jump's replay, before the scene: it goes on where it was.
            std::fprintf(stderr, "loader: %s: the run never gets to the %s: it ends at %llu ms\n", jumpKeyName(jump_->key),
                         std::string(rt::sceneName(jump_->scene)).c_str(), static_cast<unsigned long long>(machine_->nowMs()));
            startAgain(*jump_, false);
        } catch (const ShowJump& jump) {
            startAgain(jump, true);
        }
        machine_->startUp();
    }
    const int code = finish(shown);
    rt::setMachine(nullptr);
    keepSettings();
    if (live_) live_->ending(machine_->pc, code);
    return code;
}

// How the user left the window, for the next run in the window; failing to keep it fails nothing else.
void Run::keepSettings() const {
    if (!live_ || platform_.settings == nullptr) return;
    const std::optional<rt::WindowState> state = live_->state();
    if (!state) return;
    const bool muted = commands_ != nullptr ? commands_->muted() : options_.mute;
    std::string message;
    if (!platform_.settings->keep(options_, *state, muted, message)) {
        report("warning", "the settings were not kept: " + message);
    }
}

// However the show ended: every capture completed to the run's last moment.
int Run::finish(int code) {
    rt::Machine& machine = *machine_;
    snapshots_->takeLate(machine.pc, machine.nowUs());
    bool capturesComplete = !snapshots_->failed() && !liveFailed_;
    capturesComplete = sound_.finish(machine.nowUs()) && capturesComplete;
    if (commands_ != nullptr) capturesComplete = commands_->finish(machine.pc, machine.nowUs()) && capturesComplete;
    if (recorder_.recording()) recorder_.stop(machine.pc, machine.nowUs());
    capturesComplete = recorder_.finishAll() && capturesComplete;
    if (live_ && options_.stats) {
        live_->show().printStats();
        if (!jumpUs_.empty()) {
            std::uint64_t total = 0;
            for (const std::uint64_t us : jumpUs_) total += us;
            std::fprintf(stderr, "loader: %zu jumps, from the key's turn to the first picture %.1f ms on average, %.1f ms at most\n",
                         jumpUs_.size(), static_cast<double>(total) / 1000 / static_cast<double>(jumpUs_.size()),
                         static_cast<double>(*std::max_element(jumpUs_.begin(), jumpUs_.end())) / 1000);
        }
    }
    // A capture that could not be completed is a failure whatever else ended the run: nothing is lost silently.
    if (!capturesComplete) code = rt::kExitHostFailure;
    if (trace_.isOpen()) {
        trace_.exit(machine.nowMs(), code);
        if (!trace_.commit()) {
            report("--trace", rt::couldNotWrite(options_.tracePath, trace_.failure()));
            code = rt::kExitHostFailure;
        }
    }
    return code;
}

std::string startName(const StartPoint& point) {
    return point.scene ? std::string(rt::sceneName(*point.scene)) : std::to_string(point.timeMs) + " ms";
}

// --scenes: each scene's start for the run the options describe, one a line.
int listScenes(const Options& options, ShowProgram show) {
    const Rehearsal rehearsal = rehearse(machineConfig(options), show, std::nullopt);
    for (const SceneStart& start : rehearsal.scenes) {
        std::printf("%s %llu\n", std::string(rt::sceneName(start.scene)).c_str(), static_cast<unsigned long long>(start.timeMs));
    }
    if (!rehearsal.reachedUs) {
        std::fprintf(stderr, "loader: --scenes: the run ends at %llu ms (%s)\n",
                     static_cast<unsigned long long>(rehearsal.endMs), rehearsal.endReason.c_str());
    }
    std::fflush(stdout);
    if (std::ferror(stdout) != 0) {
        report("", "cannot write to the standard output");
        return rt::kExitHostFailure;
    }
    return rt::kExitNormal;
}

// --start: where the run gets there and with which keys, found before anything opens. The
// run is then the one with those keys in its script, shown from that point on.
std::optional<int> planStart(Options& options, ShowProgram show, std::string& message) {
    const StartPoint& point = *options.start;
    // A time needs the warning's key, and the orbit's only when the orbit would not last until then.
    std::vector<rt::Scene> reaches = {rt::Scene::Snake, rt::Scene::Breakout};
    if (point.scene) reaches = {*point.scene};
    if (!point.scene && point.timeMs == 0) reaches = {rt::Scene::Warning};
    Rehearsal rehearsal;
    for (const rt::Scene reach : reaches) {
        rt::MachineConfig config = machineConfig(options);
        config.reach = reach;
        rehearsal = rehearse(std::move(config), show, options.start);
        if (rehearsal.reachedUs) break;
    }
    if (!rehearsal.reachedUs) {
        message = "--start " + startName(point) + ": the run never gets there: it ends at " +
                  std::to_string(rehearsal.endMs) + " ms (" + rehearsal.endReason + ")";
        std::fprintf(stderr, "loader: %s\n", message.c_str());
        return rt::kExitUsage;
    }
    options.addedKeys = rehearsal.addedKeys;
    options.startUs = rehearsal.reachedUs;
    const std::string added = rehearsal.addedKeys.empty() ? "none" : addedKeysText(rehearsal.addedKeys);
    std::fprintf(stderr, "loader: --start %s at %llu ms; keys added: %s\n", startName(point).c_str(),
                 static_cast<unsigned long long>(*rehearsal.reachedUs / 1000), added.c_str());
    return std::nullopt;
}

std::optional<int> parseCommandLine(int argc, const char* const* argv, Options& options, std::string& message) {
    switch (parseOptions(argc, argv, options, message)) {
        case ParseOutcome::Done: return rt::kExitNormal;
        case ParseOutcome::UsageError:
            std::fprintf(stderr, "loader: %s\n", message.c_str());
            return rt::kExitUsage;
        case ParseOutcome::OutputFailed:
            std::fprintf(stderr, "loader: %s\n", message.c_str());
            return rt::kExitHostFailure;
        case ParseOutcome::Run: break;
    }
    return std::nullopt;
}

int runOnce(const Options& options, const Platform& platform, ShowProgram show) {
    Run run(options, platform);
    if (const auto code = run.openBackend()) return *code;
    if (const auto code = run.openCaptures()) return *code;
    return run.play(show);
}

int runHost(int argc, const char* const* argv, ShowProgram show, const Platform& platform, std::string& message) {
    openClosedStandardDescriptors();
    treatFileSizeLimitAsFullDisk();
    const std::vector<std::string> arguments = platform::utf8Arguments(argc, argv);
    std::vector<const char*> words;
    for (const auto& argument : arguments) words.push_back(argument.c_str());
    Options options;
    if (const auto code = parseCommandLine(static_cast<int>(words.size()), words.data(), options, message)) return *code;
    if (platform.refuses != nullptr) {
        if (const std::string why = platform.refuses(options); !why.empty()) {
            message = why;
            std::fprintf(stderr, "loader: %s\n", message.c_str());
            return rt::kExitUsage;
        }
    }
    message.clear();
    if (const auto code = checkOutputs(options)) return *code;
    // The rehearsal and the run must see the same time of day.
    if (!options.clockCentiseconds && (options.start || options.listScenes)) {
        options.clockCentiseconds = options.headless || options.listScenes ? 0 : localTimeCentiseconds();
    }
    if (options.listScenes) return listScenes(options, show);
    if (options.start) {
        if (const auto code = planStart(options, show, message)) return *code;
    }
    if (platform.settings != nullptr) {
        std::vector<std::string> warnings;
        platform.settings->load(options, warnings);
        for (const std::string& warning : warnings) report("", warning);
    }
    installStopSignals();
    return runOnce(options, platform, show);
}

}  // namespace

int hostMain(int argc, const char* const* argv, ShowProgram show, const Platform& platform) {
    std::string message;
    const int code = runHost(argc, argv, show, platform, message);
    if (platform.ended != nullptr) platform.ended(code, message);
    if (platform.leftOpen != nullptr && platform.leftOpen()) {
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(code);
    }
    return code;
}

}  // namespace host
