#pragma once

#include <optional>
#include <string>
#include <vector>

#include "runtime/display/ScalingMode.h"
#include "runtime/host/HostMain.h"
#include "runtime/realtime/WindowOptions.h"

namespace host {

struct Options;

// What a settings file says, each item absent when it does not say. Two files share the form:
// the user's preferences (scaling, scanlines, volume, full screen at start), which the program
// only reads, and the window's state (size, place, full screen, mute), which it writes.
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

// The preferences: $XDG_CONFIG_HOME/loader/settings.toml, under ~/.config when that is unset or
// not absolute; empty when there is no home to put it in either.
std::string settingsPath();
// The window's state: $XDG_STATE_HOME/loader/state.toml, under ~/.local/state likewise.
std::string statePath();

// What a settings file's text says; nothing, with the reason in error, when any of it is
// damaged: not TOML, nested too deep, a value of the wrong type or out of its range. Unknown
// keys are no damage.
std::optional<Settings> parseSettings(const std::string& text, std::string& error);
// The settings as the state file holds them.
std::string formatSettings(const Settings& settings);

// The file's settings. No file: nothing, and no problem. An unreadable or damaged one: nothing,
// with the reason in problem.
std::optional<Settings> readSettings(const std::string& path, std::string& problem);
// The preferences file's settings: none when there is no file, and when it is damaged or
// unreadable, with a warning of one line.
Settings loadSettings(const std::string& path, std::string& warning);
// Replaces the state file whole (a temporary beside it, renamed into place), making its folder
// if need be; false with the reason in error, and nothing written, when what is there is not a
// state file that reads.
bool saveState(const std::string& path, const Settings& state, std::string& error);

// A settings.toml that the window wrote itself, before its state had a file of its own: it
// holds the window's size, place or mute, and its full screen is the window's, not a preference.
bool isOldKind(const Settings& file);
// What of a preferences file is a preference.
Settings preferencesIn(const Settings& file);
// What of a file is the window's state.
Settings stateIn(const Settings& file);

// What a run in the window starts from: the command line, over the preferences, over what the
// window remembered. The flags can only switch on.
void applySettings(const Settings& preferences, const Settings& state, Options& options);
// The preferences and the window's state, read into options for a run in the window; state
// holds what the window remembered. Gives the state file to write at the end: none when it could
// not be read, so a damaged file, or what a link there names, is never written over. Each
// problem is one line in warnings.
std::string readWindowSettings(Options& options, Settings& state, std::vector<std::string>& warnings);
// What the window remembers for the next run: the size and place it was left at, its full
// screen and mute where the run changed them (F11, Alt+Enter, Ctrl+F8) and else as they were
// remembered; within the ranges the file accepts. started: the options the run started with.
Settings stateAtEnd(const Settings& state, const Options& started, const rt::WindowState& window, bool muted);

// All of it, as the host program reads and keeps the settings of a run in the window: what the
// window remembered at the start, and the state file to keep it in at the end.
class WindowSettings : public RememberedSettings {
public:
    void load(Options& options, std::vector<std::string>& warnings) override;
    bool keep(const Options& started, const rt::WindowState& window, bool muted, std::string& error) override;

private:
    Settings state_;
    std::string statePath_;
};

}  // namespace host
