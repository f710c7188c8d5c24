/*
 * Reads settings for the window and the sound from two TOML files, merges them into the command
 * line's options, and writes one of the files back when the run ends. Text passes a nesting check,
 * the TOML parser and typed range checks, and comes out as a Settings whose absent items stay
 * empty; a single bad item rejects the whole text. The preferences file is only read, while the
 * state file is read at the start and replaced at the end. WindowSettings ties this together: load
 * must come before keep, because it leaves the path and the earlier state that keep works from.
 */
#include "runtime/host/Settings.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

#include "runtime/capture/OutputFile.h"
#include "runtime/host/Options.h"
#include "runtime/host/TomlNesting.h"
#include "runtime/platform/Files.h"
#include "runtime/platform/Folders.h"

namespace host {
namespace {

// The limits are 64-bit, as TOML integers are, so a value is compared before it is narrowed to
// int.
constexpr std::int64_t kSmallestWidth = rt::kSmallestWindow.width;
constexpr std::int64_t kSmallestHeight = rt::kSmallestWindow.height;
// SDL makes no window larger.
constexpr std::int64_t kLargestSide = 16384;
// X11 places windows with 16-bit coordinates.
constexpr std::int64_t kFarthestPlace = 32767;
constexpr int kFullVolume = 100;
// Far more than the file ever needs: a settings file that is a link to an endless device cannot hang the start.
constexpr std::size_t kLargestFile = 65536;

// Settings can nest two tables deep; the parser recurses once a level and must never get far.
constexpr std::size_t kDeepestNesting = 64;

constexpr const char* kHeader =
    "# The loader's window as the last run in the window left it, written at the end of each run in the\n"
    "# window. Preferences (scaling, scanlines, volume, full screen at start) go in\n"
    "# $XDG_CONFIG_HOME/loader/settings.toml, which the loader never writes.\n";

// One item of one table: absent, or of its type and within its range; else error names it.
class Section {
public:
    // A missing table is no error: table_ stays null and each item then reads as absent.
    Section(const toml::table& root, const char* name, std::string& error) : name_(name), error_(error) {
        const toml::node* node = root.get(name);
        if (node == nullptr) return;
        table_ = node->as_table();
        if (table_ == nullptr) error_ = name_ + " is not a table";
    }

    // The caller's error string is the only record of failure, so it must be empty before the
    // first Section is made.
    bool ok() const { return error_.empty(); }

    // Leaves value untouched when the item is absent or refused. Both bounds are allowed: a volume
    // of 100 passes, while 150 gives "sound.volume is 150, not 0 to 100".
    void integer(const char* key, std::int64_t least, std::int64_t most, std::optional<int>& value) {
        const toml::node* node = find(key);
        if (node == nullptr) return;
        // Nothing is converted: 800.0 is a float in TOML and is refused.
        const auto* number = node->as_integer();
        if (number == nullptr) {
            wrong(key, "a whole number");
            return;
        }
        const std::int64_t given = number->get();
        if (given < least || given > most) {
            error_ = name_ + "." + key + " is " + std::to_string(given) + ", not " + std::to_string(least) + " to " +
                     std::to_string(most);
            return;
        }
        value = static_cast<int>(given);
    }

    void boolean(const char* key, std::optional<bool>& value) {
        const toml::node* node = find(key);
        if (node == nullptr) return;
        const auto* flag = node->as_boolean();
        if (flag == nullptr) {
            wrong(key, "true or false");
            return;
        }
        value = flag->get();
    }

    void scaling(const char* key, std::optional<rt::ScalingMode>& value) {
        const toml::node* node = find(key);
        if (node == nullptr) return;
        const auto* text = node->as_string();
        const auto mode = text != nullptr ? parseScaling(text->get()) : std::nullopt;
        // A value that is not a string and a word that is not a known mode both end here, with the
        // same message.
        if (!mode) {
            wrong(key, "one of \"sharp\", \"nearest\", \"smooth\"");
            return;
        }
        value = mode;
    }

    // Two items that mean something only together, as a size or a place does.
    bool pair(const char* first, const std::optional<int>& a, const char* second, const std::optional<int>& b) {
        // An earlier error has to stand. A width refused as too small leaves a empty, and without
        // this check the message would wrongly say that height was given without width.
        if (!ok()) return false;
        if (a.has_value() != b.has_value()) {
            error_ = name_ + "." + (a ? first : second) + " is given without " + name_ + "." + (a ? second : first);
            return false;
        }
        // Both are present or both absent by now, so one answers for the two.
        return a.has_value();
    }

private:
    // Finds nothing once an error is set, so later items are skipped and the first message is the
    // one reported.
    const toml::node* find(const char* key) const { return ok() && table_ != nullptr ? table_->get(key) : nullptr; }
    void wrong(const char* key, const char* what) { error_ = name_ + "." + key + " is not " + what; }

    std::string name_;
    std::string& error_;
    const toml::table* table_ = nullptr;
};

}  // namespace

bool usesSettings(const Options& options) { return !options.headless && !options.noConfig; }

std::string settingsPath() {
    const std::string folder = platform::configFolder();
    if (folder.empty()) return "";
    return folder + "/loader/settings.toml";
}

std::string statePath() {
    const std::string folder = platform::stateFolder();
    if (folder.empty()) return "";
    return folder + "/loader/state.toml";
}

// Gives either settings with error empty, or nothing with error set. Unknown keys and tables are
// ignored, since nothing looks them up.
std::optional<Settings> parseSettings(const std::string& text, std::string& error) {
    // Must come before the parse, which is where deep nesting would do its harm; a depth of 64
    // still passes, 65 does not.
    if (tomlNestingDepth(text) > kDeepestNesting) {
        error = "keys nested more than " + std::to_string(kDeepestNesting) + " tables deep";
        return std::nullopt;
    }
    toml::table root;
    try {
        root = toml::parse(text);
    } catch (const toml::parse_error& e) {
        error = "line " + std::to_string(e.source().begin.line) + ": " + std::string(e.description());
        return std::nullopt;
    }
    // Text left over from the caller would make the first Section count as failed.
    error.clear();
    Settings settings;
    Section window(root, "window", error);
    std::optional<int> width, height, x, y;
    window.integer("width", kSmallestWidth, kLargestSide, width);
    window.integer("height", kSmallestHeight, kLargestSide, height);
    window.integer("x", -kFarthestPlace, kFarthestPlace, x);
    window.integer("y", -kFarthestPlace, kFarthestPlace, y);
    window.boolean("fullscreen", settings.fullscreen);
    window.scaling("scaling", settings.scaling);
    window.boolean("scanlines", settings.scanlines);
    if (window.pair("width", width, "height", height)) settings.size = rt::WindowSize{*width, *height};
    if (window.pair("x", x, "y", y)) settings.position = rt::WindowPosition{*x, *y};
    if (!window.ok()) return std::nullopt;
    Section sound(root, "sound", error);
    sound.integer("volume", 0, kFullVolume, settings.volumePercent);
    sound.boolean("mute", settings.mute);
    if (!sound.ok()) return std::nullopt;
    return settings;
}

// Writes only the items that are set, under the names parseSettings looks for, so that the text
// can be read back.
std::string formatSettings(const Settings& settings) {
    toml::table window;
    if (settings.size) {
        window.insert("width", settings.size->width);
        window.insert("height", settings.size->height);
    }
    if (settings.position) {
        window.insert("x", settings.position->x);
        window.insert("y", settings.position->y);
    }
    if (settings.fullscreen) window.insert("fullscreen", *settings.fullscreen);
    if (settings.scaling) window.insert("scaling", scalingName(*settings.scaling));
    if (settings.scanlines) window.insert("scanlines", *settings.scanlines);
    toml::table sound;
    if (settings.volumePercent) sound.insert("volume", *settings.volumePercent);
    if (settings.mute) sound.insert("mute", *settings.mute);
    // The window first, as people look for it; the library would order the tables by name.
    std::ostringstream text;
    text << kHeader << "\n[window]\n" << window << "\n\n[sound]\n" << sound << '\n';
    return text.str();
}

// The result alone does not tell a missing file from a bad one: callers take nothing with an empty
// problem as no settings there, and a filled problem as a file that could not be used.
std::optional<Settings> readSettings(const std::string& path, std::string& problem) {
    problem.clear();
    const auto text = platform::readSmallFile(path, kLargestFile, problem);
    if (!text) return std::nullopt;
    return parseSettings(*text, problem);
}

// One problem anywhere in the file means the defaults for all of it.
Settings loadSettings(const std::string& path, std::string& warning) {
    warning.clear();
    std::string problem;
    const auto settings = readSettings(path, problem);
    if (!problem.empty()) warning = "settings file " + rt::shownName(path) + ": " + rt::shownName(problem) + "; using the defaults";
    return settings.value_or(Settings{});
}

bool saveState(const std::string& path, const Settings& state, std::string& error) {
    // What is there may have been damaged, or replaced by a link to another file, since the start.
    std::string problem;
    // The settings read are dropped; only whether the file can still be read and parsed matters,
    // so that a damaged one is not overwritten.
    readSettings(path, problem);
    if (!problem.empty()) {
        error = rt::shownName(path) + " is left as it is: " + rt::shownName(problem);
        return false;
    }
    const std::size_t slash = platform::lastSeparator(path);
    // A bare file name has no folder to make, and neither has a file directly under the root,
    // where the separator is at 0 and the folder comes out empty.
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
    if (std::string why; !folder.empty() && !platform::makeFolders(folder, why)) {
        error = "cannot make the folder " + rt::shownName(folder) + ": " + why;
        return false;
    }
    rt::OutputFile file;
    if (!file.open(path, error)) return false;
    // Filtered through stateIn, so scaling, scanlines and volume do not get into the state file
    // even if the caller has them set.
    const std::string text = formatSettings(stateIn(state));
    if (!file.write(text.data(), text.size()) || !file.commit()) {
        error = "cannot write " + rt::shownName(path);
        return false;
    }
    return true;
}

// Tells a preferences file that also holds window state by items preferencesIn never takes.
// Presence counts, not value: mute = false is enough. Full screen alone proves nothing, as both
// kinds of file may have it.
bool isOldKind(const Settings& file) { return file.size || file.position || file.mute; }

Settings preferencesIn(const Settings& file) {
    Settings preferences;
    // In a file of the old kind, full screen is remembered state and goes through stateIn. Taken
    // as a preference it would switch full screen on in later runs, whatever the state file says.
    if (!isOldKind(file)) preferences.fullscreen = file.fullscreen;
    preferences.scaling = file.scaling;
    preferences.scanlines = file.scanlines;
    preferences.volumePercent = file.volumePercent;
    return preferences;
}

Settings stateIn(const Settings& file) {
    Settings state;
    state.size = file.size;
    state.position = file.position;
    state.fullscreen = file.fullscreen;
    state.mute = file.mute;
    return state;
}

// The command line must be parsed into options first. Scaling and scanlines need their Given flags
// because a default looks the same as a choice, whereas an unset volume is simply empty.
void applySettings(const Settings& preferences, const Settings& state, Options& options) {
    // The flags can only switch on: what they leave off, the files may have on.
    options.fullscreen = options.fullscreen || preferences.fullscreen.value_or(false) || state.fullscreen.value_or(false);
    options.mute = options.mute || state.mute.value_or(false);
    if (!options.scalingGiven && preferences.scaling) options.scaling = *preferences.scaling;
    if (!options.scanlinesGiven && preferences.scanlines) options.scanlines = *preferences.scanlines;
    if (!options.volumePercent) options.volumePercent = preferences.volumePercent;
    options.windowSize = state.size;
    options.windowPosition = state.position;
}

// Returns the path to save the state to when the run ends; empty means that nothing is to be
// saved.
std::string readWindowSettings(Options& options, Settings& state, std::vector<std::string>& warnings) {
    std::string warning;
    const std::string preferencesFile = settingsPath();
    const Settings file = preferencesFile.empty() ? Settings{} : loadSettings(preferencesFile, warning);
    if (!warning.empty()) warnings.push_back(warning);
    std::string stateFile = statePath();
    std::string problem;
    const auto remembered = stateFile.empty() ? std::nullopt : readSettings(stateFile, problem);
    state = Settings{};
    if (!problem.empty()) {
        warnings.push_back("window state file " + rt::shownName(stateFile) + ": " + rt::shownName(problem) +
                           "; starting afresh and leaving the file as it is");
        // Without a path, keep writes nothing, and so the unreadable file survives the run.
        stateFile.clear();
    } else if (remembered) {
        state = stateIn(*remembered);
    } else if (isOldKind(file)) {
        // Read once: from the end of this run the state has a file of its own.
        state = stateIn(file);
    }
    applySettings(preferencesIn(file), state, options);
    return stateFile;
}

// Sizes and places are clamped to the ranges parseSettings accepts, or the next run would refuse
// the file: a width of 20000 is kept as 16384.
Settings stateAtEnd(const Settings& state, const Options& started, const rt::WindowState& window, bool muted) {
    Settings kept;
    kept.size = rt::WindowSize{
        static_cast<int>(std::clamp<std::int64_t>(window.size.width, kSmallestWidth, kLargestSide)),
        static_cast<int>(std::clamp<std::int64_t>(window.size.height, kSmallestHeight, kLargestSide))};
    if (window.position) {
        kept.position = rt::WindowPosition{
            static_cast<int>(std::clamp<std::int64_t>(window.position->x, -kFarthestPlace, kFarthestPlace)),
            static_cast<int>(std::clamp<std::int64_t>(window.position->y, -kFarthestPlace, kFarthestPlace))};
    }
    // An option or a preference holds for its run; only what the user switched in the window stays.
    kept.fullscreen = window.fullscreen != started.fullscreen ? std::optional(window.fullscreen) : state.fullscreen;
    // A run that an option started muted and that ends muted keeps the earlier state.mute, even an
    // empty one. Switching there and back also counts as no change.
    kept.mute = muted != started.mute ? std::optional(muted) : state.mute;
    return kept;
}

// Having no path counts as success. started has to be the options after load merged the files in,
// or a remembered full screen would look like something the user switched.
bool WindowSettings::keep(const Options& started, const rt::WindowState& window, bool muted, std::string& error) {
    if (statePath_.empty()) return true;
    return saveState(statePath_, stateAtEnd(state_, started, window, muted), error);
}

// When settings are not in use, statePath_ is left alone, and options keep what the command line
// gave.
void WindowSettings::load(Options& options, std::vector<std::string>& warnings) {
    if (usesSettings(options)) statePath_ = readWindowSettings(options, state_, warnings);
}

}  // namespace host
