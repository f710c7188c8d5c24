#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runtime/dos/KeyScript.h"
#include "runtime/dos/Machine.h"
#include "runtime/dos/Scene.h"
#include "runtime/host/HostMain.h"
#include "runtime/host/Options.h"

namespace host {

struct SceneStart {
    rt::Scene scene = rt::Scene::Warning;
    std::uint64_t timeMs = 0;
};

// What a run does up to a point, found by running it unseen on the virtual clock.
struct Rehearsal {
    std::vector<SceneStart> scenes;  // each scene entered, in order
    // Where the run got to the point asked for, on its clock; nothing: it ended first.
    std::optional<std::uint64_t> reachedUs;
    std::vector<rt::ScriptedKey> addedKeys;  // given to get there (MachineConfig::reach)
    std::uint64_t endMs = 0;                 // where it ended, when it did not get there
    std::string endReason;                   // how: "no key left", "--max-ms", ...
};

// Runs show from its start with config as a headless run does, with nothing shown, heard or
// written, until it gets to target (without one: to the breakout, the last scene) or ends.
Rehearsal rehearse(rt::MachineConfig config, ShowProgram show, const std::optional<StartPoint>& target);

// The added keys as --keys takes them: "0:enter,31350:space".
std::string addedKeysText(const std::vector<rt::ScriptedKey>& keys);

}  // namespace host
