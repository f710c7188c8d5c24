/*
 * Works out which scene a jump key leads to and which scripted keys a replay up to it needs.
 * keysBesides separates the keys a run was given from those of its script, and replayKeys merges
 * such extras back into the script.
 */
#include "runtime/host/Jumps.h"

#include <algorithm>

namespace host {

std::optional<rt::Scene> jumpTarget(rt::HostCommand key, const std::vector<SceneEntry>& entered, std::uint64_t nowUs) {
    if (key == rt::HostCommand::ShowStart || entered.empty()) return rt::Scene::Warning;
    const SceneEntry& current = entered.back();
    const auto index = static_cast<int>(current.scene);
    if (key == rt::HostCommand::NextScene) {
        if (current.scene == rt::Scene::Breakout) return std::nullopt;
        // Relies on the enumerators standing in show order with Breakout last.
        return static_cast<rt::Scene>(index + 1);
    }
    // A scene entered at 10,000,000 us is left backwards until 11,999,999; from 12,000,000 on it
    // restarts.
    const bool justStarted = nowUs < current.startUs + kBackToPreviousUs;
    if (justStarted && current.scene != rt::Scene::Warning) return static_cast<rt::Scene>(index - 1);
    return current.scene;
}

namespace {

bool sameKey(const rt::ScriptedKey& a, const rt::ScriptedKey& b) {
    return a.timeMs == b.timeMs && a.key.code == b.key.code && a.key.ctrlBreak == b.key.ctrlBreak;
}

}  // namespace

std::vector<rt::ScriptedKey> keysBesides(const std::vector<rt::ScriptedKey>& delivered,
                                         const std::vector<rt::ScriptedKey>& script) {
    std::vector<rt::ScriptedKey> given;
    std::size_t next = 0;
    for (const rt::ScriptedKey& key : delivered) {
        // Both in time order: the script's keys come up in turn.
        if (next < script.size() && sameKey(key, script[next])) {
            // Moves only on a match, so a second copy of a key the script holds once counts as
            // given.
            ++next;
        } else {
            given.push_back(key);
        }
    }
    return given;
}

std::vector<rt::ScriptedKey> replayKeys(const std::vector<rt::ScriptedKey>& script,
                                        const std::vector<rt::ScriptedKey>& given, std::uint64_t uptoMs) {
    std::vector<rt::ScriptedKey> keys = script;
    for (const rt::ScriptedKey& key : given) {
        if (key.timeMs <= uptoMs) keys.push_back(key);
    }
    // Stable, since the script's keys were put in first and must stay ahead at equal times.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const rt::ScriptedKey& a, const rt::ScriptedKey& b) { return a.timeMs < b.timeMs; });
    return keys;
}

}  // namespace host
