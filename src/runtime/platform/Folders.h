#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace platform {

// Where a user's programs keep their settings (XDG_CONFIG_HOME, ~/.config; %APPDATA%) and their
// state (XDG_STATE_HOME, ~/.local/state; %LOCALAPPDATA%): absolute, or empty when there is none.
std::string configFolder();
std::string stateFolder();

// A small regular file whole, or nothing when it is not there; when it is there but is no regular
// file, cannot be read or is larger than largest bytes, nothing, with the reason in problem. A FIFO
// or a device put there never holds up the caller.
std::optional<std::string> readSmallFile(const std::string& path, std::size_t largest, std::string& problem);

}  // namespace platform
