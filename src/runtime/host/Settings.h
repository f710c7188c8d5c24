#pragma once

#include <optional>
#include <string>

#include "runtime/display/ScalingMode.h"
#include "runtime/host/HostMain.h"
#include "runtime/realtime/WindowOptions.h"

namespace host {

struct Options;

// What a run in the window leaves for the next one; each item absent when the file does not say.
struct Settings {
    std::optional<rt::WindowSize> size;
    std::optional<rt::WindowPosition> position;
    std::optional<bool> fullscreen;
    std::optional<rt::ScalingMode> scaling;
    std::optional<bool> scanlines;
    std::optional<int> volumePercent;
    std::optional<bool> mute;
    bool operator==(const Settings&) const = default;
};

// Only a run in the window reads and writes the settings, and only without --no-config.
bool usesSettings(const Options& options);

// $XDG_CONFIG_HOME/loader/settings.toml, under ~/.config when that is unset or not absolute;
// empty when there is no home to put it in either.
std::string settingsPath();

// What a settings file's text says; nothing, with the reason in error, when any of it is
// damaged: not TOML, a value of the wrong type or out of its range. Unknown keys are no damage.
std::optional<Settings> parseSettings(const std::string& text, std::string& error);
std::string formatSettings(const Settings& settings);

// The file's settings. No file: none, quietly. A damaged or unreadable one: none, and warning
// says so in one line.
Settings loadSettings(const std::string& path, std::string& warning);
// Replaces the file whole (a temporary beside it, renamed into place), making its folder if
// need be; false with the reason in error.
bool saveSettings(const std::string& path, const Settings& settings, std::string& error);

// The remembered settings under the command line: what it chose itself stays.
void applySettings(const Settings& settings, Options& options);
// What the user had at the end of the run, within the ranges the file accepts.
Settings settingsAtEnd(const Options& options, const rt::WindowState& window, bool muted);

// All of it, as the host program reads and keeps the settings of a run in the window.
extern const RememberedSettings kRememberedSettings;

}  // namespace host
