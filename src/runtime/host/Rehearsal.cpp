/*
 * Runs a show on a headless backend to learn which scenes it enters, when, and whether it gets to
 * a chosen point. An observer on the machine fills in the result during the run and, once the
 * point is reached, throws out of its callback to stop the show. rehearse catches that, so
 * arriving is a normal way to finish, and then adds the end time and the keys the machine gave.
 */
#include "runtime/host/Rehearsal.h"

#include "runtime/dos/MachineObserver.h"
#include "runtime/dos/ProgramExit.h"
#include "runtime/dos/RunShow.h"
#include "runtime/headless/HeadlessBackend.h"

namespace host {
namespace {

// Thrown out of the show once the rehearsal has what it came for.
struct Arrived {};

class Lookout final : public rt::MachineObserver {
public:
    Lookout(Rehearsal& result, const std::optional<StartPoint>& target) : result_(result), target_(target) {}

    void onScene(std::uint64_t nowUs, rt::Scene scene) override {
        result_.scenes.push_back({scene, nowUs / 1000});
        // A target with only a time has an empty scene, which equals no scene, so onCall decides
        // for it.
        const bool wanted = target_ ? target_->scene == scene : scene == rt::Scene::Breakout;
        if (wanted) arrive(nowUs);
    }
    void onCall(const pc::Pc&, std::uint64_t nowUs) override {
        // Reports the time asked for, not nowUs, which may be past it: a target of 1500 ms gives
        // 1500000 even if the call comes at 1500020.
        if (target_ && !target_->scene && nowUs >= target_->timeMs * 1000) arrive(target_->timeMs * 1000);
    }
    void onEnd(std::uint64_t, std::string_view reason) override {
        result_.endReason = reason == "max-ms" ? "--max-ms" : "no key left";
    }

private:
    [[noreturn]] void arrive(std::uint64_t atUs) {
        result_.reachedUs = atUs;
        throw Arrived{};
    }

    Rehearsal& result_;
    const std::optional<StartPoint>& target_;
};

}  // namespace

Rehearsal rehearse(rt::MachineConfig config, ShowProgram show, const std::optional<StartPoint>& target) {
    Rehearsal result;
    config.quiet = true;
    rt::HeadlessBackend backend;
    rt::Machine machine(backend, std::move(config));
    Lookout lookout(result, target);
    machine.addObserver(lookout);
    machine.startUp();
    try {
        const int code = rt::runShow(machine, show);
        // A reason already set by onEnd wins over the exit code.
        if (result.endReason.empty()) {
            result.endReason = code == rt::kExitNormal ? "the show's end" : "exit code " + std::to_string(code);
        }
    } catch (const Arrived&) {
    }
    result.endMs = machine.nowMs();
    result.addedKeys = machine.addedKeys();
    rt::setMachine(nullptr);
    return result;
}

std::string addedKeysText(const std::vector<rt::ScriptedKey>& keys) {
    std::string text;
    for (const rt::ScriptedKey& key : keys) {
        std::string name = "?";
        for (const rt::SceneWait& wait : rt::kSceneWaits) {
            // The last wait with this code gives the name; without a match it stays "?".
            if (rt::keyByName(wait.keyName)->code == key.key.code) name = wait.keyName;
        }
        if (!text.empty()) text += ',';
        text += std::to_string(key.timeMs);
        text += ':';
        text += name;
    }
    return text;
}

}  // namespace host
