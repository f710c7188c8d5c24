#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "runtime/dos/KeyScript.h"
#include "runtime/dos/MachineObserver.h"
#include "runtime/dos/Scene.h"
#include "runtime/realtime/HostCommands.h"

namespace host {

// Within this long of a scene's start, Ctrl+PgUp goes to the scene before it, as a music
// player's "previous" does; later it goes to this scene's start.
inline constexpr std::uint64_t kBackToPreviousUs = 2'000'000;

struct SceneEntry {
    rt::Scene scene = rt::Scene::Warning;
    std::uint64_t startUs = 0;  // on the run's clock
};

// The scenes a run has entered, in order, with their starts on its clock.
class SceneLog final : public rt::MachineObserver {
public:
    void onScene(std::uint64_t nowUs, rt::Scene scene) override { entered_.push_back({scene, nowUs}); }
    const std::vector<SceneEntry>& entered() const { return entered_; }
    void clear() { entered_.clear(); }

private:
    std::vector<SceneEntry> entered_;
};

// The scene a jump key goes to at nowUs, the run having entered these scenes so far; nothing when
// there is none (Ctrl+PgDn in the last scene). key: NextScene, SceneStart or ShowStart.
std::optional<rt::Scene> jumpTarget(rt::HostCommand key, const std::vector<SceneEntry>& entered, std::uint64_t nowUs);

// The keys of a run replayed up to a point at uptoMs: every key of the script, which keep the
// run's clock, and of the keys the run was given besides (at the live host, or to reach a
// scene) those due by then; in time order, a key of the script first among equal times.
std::vector<rt::ScriptedKey> replayKeys(const std::vector<rt::ScriptedKey>& script,
                                        const std::vector<rt::ScriptedKey>& given, std::uint64_t uptoMs);

// Of the keys a replay delivered (in order), those that were not the script's: the keys given.
std::vector<rt::ScriptedKey> keysBesides(const std::vector<rt::ScriptedKey>& delivered,
                                         const std::vector<rt::ScriptedKey>& script);

}  // namespace host
