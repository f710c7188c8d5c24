#pragma once

#include <optional>

#include "runtime/pc/KeyTable.h"
#include "runtime/realtime/HostCommands.h"

namespace rt {

// The window's and the page's keys that jump through the show: Ctrl with PgDn, PgUp or Home,
// without Alt or Shift. The show never sees them.
inline std::optional<HostCommand> jumpCommandFor(pc::Key key, bool ctrl, bool alt, bool shift) {
    if (!ctrl || alt || shift) return std::nullopt;
    switch (key) {
        case pc::Key::PageDown: return HostCommand::NextScene;
        case pc::Key::PageUp: return HostCommand::SceneStart;
        case pc::Key::Home: return HostCommand::ShowStart;
        default: return std::nullopt;
    }
}

}  // namespace rt
