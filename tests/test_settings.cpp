// The window's settings: the user's preferences, read and never written, and the window's state,
// which each run in the window leaves for the next. What a file says, what a damaged or deep one
// gets, the command line over both, where the files are, runs one after another, and the runs
// that leave them alone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "runtime/host/Options.h"
#include "runtime/host/Settings.h"
#include "runtime/host/TomlNesting.h"
#include "support/CaseNames.h"
#include "support/Files.h"
#include "support/Process.h"

using host::Settings;
using rt::ScalingMode;
using testing_support::ByName;
using testing_support::TempDir;

namespace {

// Opens in binary mode so that bytes such as 0xFF or a control character reach the file as given.
// An existing file is truncated first, and a path that is a link writes to the file it points to.
// The stream closes on return, so the caller can read the file at once.
void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Runs the real option parser on ARGS, with "loader" put in front as argv[0]. The test fails if
// the parser does not answer Run, but the options are returned all the same, so callers should
// pass only command lines that start a run.
host::Options parsed(std::vector<std::string> args) {
    args.insert(args.begin(), "loader");
    std::vector<const char*> argv;
    // The pointers borrow the strings in args, so they are taken only after the insert above,
    // which may move them, and args must stay unchanged until parseOptions returns.
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    host::Options options;
    std::string message;
    EXPECT_EQ(host::parseOptions(static_cast<int>(argv.size()), argv.data(), options, message), host::ParseOutcome::Run)
        << message;
    return options;
}

// Each value here differs from what a run starts with when no file says anything (sharp, no
// scanlines, volume 100, not muted, not full screen), so a field lost on the way through a file
// shows up as a difference. The negative x also exercises a sign.
Settings everything() {
    Settings settings;
    settings.size = rt::WindowSize{800, 600};
    settings.position = rt::WindowPosition{-40, 1200};
    settings.fullscreen = true;
    settings.scaling = ScalingMode::Nearest;
    settings.scanlines = true;
    settings.volumePercent = 35;
    settings.mute = true;
    return settings;
}

// An environment variable set (or unset) for one test, as it was afterwards.
class ScopedEnv {
public:
    // The old value is copied before anything changes, because the pointer from getenv may not
    // outlive a setenv of the same name. A null VALUE unsets the variable, which is a different
    // case from setting it to an empty string.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* was = std::getenv(name)) was_ = was;
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    // An empty was_ means that the variable did not exist before, so it is removed again rather
    // than left behind as an empty string.
    ~ScopedEnv() {
        if (was_) {
            ::setenv(name_.c_str(), was_->c_str(), 1);
        } else {
            ::unsetenv(name_.c_str());
        }
    }
    // A copy would restore the variable a second time, possibly after another test had set it.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    // nullopt when the variable was unset; an empty string when it was set to nothing.
    std::optional<std::string> was_;
};

// One text that must parse. The name goes through ByName() into the name of the test, and expected
// is compared as a whole, so a field that the text leaves out must stay unset.
struct GoodFile {
    const char* name;
    std::string text;
    Settings expected;
};

class GoodSettingsFile : public testing::TestWithParam<GoodFile> {};

TEST_P(GoodSettingsFile, SaysWhatItHolds) {
    std::string error;
    const auto settings = host::parseSettings(GetParam().text, error);
    // Fatal, because the next line dereferences the optional.
    ASSERT_TRUE(settings.has_value()) << error;
    EXPECT_EQ(*settings, GetParam().expected);
}

// A volume of 0 is a value, not the lack of one: a parser that treated 0 as "not given" would
// leave volumePercent at nullopt and fail the comparison.
Settings soundOnly() {
    Settings settings;
    settings.volumePercent = 0;
    settings.mute = false;
    return settings;
}

// A place at 0, 0 is likewise a real place, distinct from an unset position.
Settings placeOnly() {
    Settings settings;
    settings.position = rt::WindowPosition{0, 0};
    return settings;
}

// One key of PARTS parts, or one header of them, as a user or a tool could write it.
std::string dottedKey(std::size_t parts, const std::string& part = "a") {
    // The key starts with one part and the loop adds the others, so 3 gives "a.a.a". A count of 0
    // still gives one part.
    std::string key = part;
    for (std::size_t i = 1; i < parts; ++i) key += "." + part;
    return key;
}

std::string repeated(const std::string& text, std::size_t times) {
    std::string all;
    for (std::size_t i = 0; i < times; ++i) all += text;
    return all;
}

Settings scaledSharp() {
    Settings settings;
    settings.scaling = ScalingMode::Sharp;
    return settings;
}

// These texts cover both what must be read and what must be passed over. In the case with unknown
// keys, the bad volume stands in sound.extra, a table of its own, so it must not be checked as
// sound.volume. The deepest case sits exactly on the limit: a header of 60 parts and a key of 4
// make 64 levels.
const GoodFile kGoodFiles[] = {
    {"Everything",
     "[window]\nwidth = 800\nheight = 600\nx = -40\ny = 1200\nfullscreen = true\nscaling = \"nearest\"\n"
     "scanlines = true\n[sound]\nvolume = 35\nmute = true\n",
     everything()},
    {"Empty", "", Settings{}},
    {"OnlyComments", "# nothing yet\n\n", Settings{}},
    {"SoundOnlyAtTheEdgeOfItsRange", "[sound]\nvolume = 0\nmute = false\n", soundOnly()},
    {"APlaceWithoutASize", "[window]\nx = 0\ny = 0\n", placeOnly()},
    {"UnknownKeysAndTablesAreIgnored",
     "top = 1\n[window]\ncolour = \"green\"\nx = 0\ny = 0\n[sound.extra]\nvolume = \"loud\"\n[joystick]\non = true\n",
     placeOnly()},
    {"DottedKeysAndInlineTables", "window.x = 0\nwindow.y = 0\nsound = { volume = 0, mute = false }\n", [] {
         // Dotted keys and inline tables are other spellings of the same tables, so the result is
         // what the two headed forms above give together.
         Settings settings = placeOnly();
         settings.volumePercent = 0;
         settings.mute = false;
         return settings;
     }()},
    {"ScalingInCapitals", "[window]\nscaling = \"Sharp\"\n", scaledSharp()},
    // Dots that are no keys' parts nest nothing, however many there are.
    {"DotsInCommentsStringsAndNumbers",
     "# " + repeated(".", 60000) + "\n[window]\nnote = '" + repeated("a.", 1000) + "'\nscaling = \"sharp\"\n" +
         "sizes = [" + repeated("1.5, ", 1000) + "2.5]\nwhen = 1979-05-27T07:32:00.999\n",
     scaledSharp()},
    {"KeysAsDeepAsAllowed", "[window]\nscaling = \"sharp\"\n[" + dottedKey(60) + "]\n" + dottedKey(4) + " = 1\n",
     scaledSharp()},
};
INSTANTIATE_TEST_SUITE_P(Settings, GoodSettingsFile, testing::ValuesIn(kGoodFiles), ByName());

// One text that must be refused, with the beginning of the reason. Only the beginning is compared,
// so the parser's own wording after "line N: " may change without breaking a case.
struct DamagedFile {
    const char* name;
    std::string text;
    const char* error;  // how the reason starts
};

class DamagedSettingsFile : public testing::TestWithParam<DamagedFile> {};

// One bad value makes parseSettings give nothing at all, not the settings that were good. The
// reason must also stay on one line, since it ends up inside a one-line warning.
TEST_P(DamagedSettingsFile, GivesNothingAndSaysWhy) {
    std::string error;
    EXPECT_FALSE(host::parseSettings(GetParam().text, error).has_value());
    // rfind with position 0 can match only at the very start, so this tests for a prefix.
    EXPECT_EQ(error.rfind(GetParam().error, 0), 0u) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

// The numbers sit just past each limit: 319 below 320, 16385 above 16384, and 9223372036854775808
// is 2^63, one more than a signed 64-bit integer holds. The deep keys of 32,000 parts take 63,999
// characters, so they fit in the 65,536 bytes that loadSettings accepts and only the depth check
// can stop them. The header and key of 40 parts each are allowed alone but make 80 together, and
// the inline tables reach 1 + 30 x 30 = 901 levels.
const DamagedFile kDamagedFiles[] = {
    // Not TOML at all.
    {"UnclosedTable", "[window\nwidth = 800\n", "line 1: "},
    {"MissingValue", "[window]\nwidth =\n", "line 2: "},
    {"KeyTwice", "[sound]\nvolume = 10\nvolume = 20\n", "line 3: "},
    {"IntegerPast64Bits", "[window]\nwidth = 9223372036854775808\n", "line 2: "},
    {"NotText", "\xff\xfe[window]\n", "line 1: "},
    // Values of the wrong type.
    {"WidthAsText", "[window]\nwidth = \"800\"\nheight = 600\n", "window.width is not a whole number"},
    {"WidthWithAFraction", "[window]\nwidth = 800.0\nheight = 600\n", "window.width is not a whole number"},
    {"FullscreenAsANumber", "[window]\nfullscreen = 1\n", "window.fullscreen is not true or false"},
    {"ScanlinesAsText", "[window]\nscanlines = \"yes\"\n", "window.scanlines is not true or false"},
    {"ScalingAsANumber", "[window]\nscaling = 2\n", "window.scaling is not one of"},
    {"VolumeWithAFraction", "[sound]\nvolume = 50.5\n", "sound.volume is not a whole number"},
    {"MuteAsText", "[sound]\nmute = \"no\"\n", "sound.mute is not true or false"},
    {"WindowNotATable", "window = 3\n", "window is not a table"},
    {"SoundAnArray", "sound = [1, 2]\n", "sound is not a table"},
    // Values out of their range.
    {"WidthBelowTheWindowsSmallest", "[window]\nwidth = 319\nheight = 600\n", "window.width is 319, not 320 to 16384"},
    {"HeightPastTheLargest", "[window]\nwidth = 800\nheight = 16385\n", "window.height is 16385, not 240 to 16384"},
    {"NegativeWidth", "[window]\nwidth = -800\nheight = 600\n", "window.width is -800"},
    {"PlaceOffTheCoordinates", "[window]\nx = 40000\ny = 0\n", "window.x is 40000, not -32767 to 32767"},
    {"ScalingUnknown", "[window]\nscaling = \"blurry\"\n", "window.scaling is not one of"},
    {"VolumePast100", "[sound]\nvolume = 101\n", "sound.volume is 101, not 0 to 100"},
    {"VolumeNegative", "[sound]\nvolume = -1\n", "sound.volume is -1, not 0 to 100"},
    // Halves of a pair.
    {"WidthWithoutHeight", "[window]\nwidth = 800\n", "window.width is given without window.height"},
    {"YWithoutX", "[window]\ny = 10\n", "window.y is given without window.x"},
    // The sound table's damage counts as much as the window's.
    {"GoodWindowBadSound", "[window]\nx = 0\ny = 0\n[sound]\nvolume = 200\n", "sound.volume is 200"},
    // Nested past what the parser's recursion can take: 32,000 levels in 64 KB.
    {"OneDeepDottedKey", dottedKey(32000) + " = 1\n", "keys nested more than 64 tables deep"},
    {"OneDeepTableHeader", "[" + dottedKey(32000) + "]\n", "keys nested more than 64 tables deep"},
    {"OneDeepArrayOfTablesHeader", "[[" + dottedKey(32000) + "]]\n", "keys nested more than 64 tables deep"},
    {"DeepQuotedParts", dottedKey(16000, "'a'") + " = 1\n", "keys nested more than 64 tables deep"},
    {"DeepKeyWithoutAValue", dottedKey(32000), "keys nested more than 64 tables deep"},
    {"DeepInsideInlineTables", "x = " + repeated("{ " + dottedKey(30) + " = ", 30) + "1" + repeated(" }", 30) + "\n",
     "keys nested more than 64 tables deep"},
    {"HeaderAndKeyTogetherTooDeep", "[" + dottedKey(40) + "]\n" + dottedKey(40) + " = 1\n",
     "keys nested more than 64 tables deep"},
};
INSTANTIATE_TEST_SUITE_P(Settings, DamagedSettingsFile, testing::ValuesIn(kDamagedFiles), ByName());

}  // namespace

// formatSettings and parseSettings must be inverses: settings with nothing set, with everything
// set, without a place, and at the corners of the ranges all come back equal. An unset field must
// therefore stay unset and not return as a default.
TEST(SettingsFile, WhatIsWrittenReadsBackTheSame) {
    Settings fresh;
    Settings noPlace = everything();
    noPlace.position.reset();
    Settings farCorners = everything();
    farCorners.size = rt::WindowSize{16384, 240};
    farCorners.position = rt::WindowPosition{-32767, 32767};
    // everything() covers only Nearest, so each mode is also written by itself to check that its
    // name is one the parser knows.
    for (const ScalingMode mode : {ScalingMode::Sharp, ScalingMode::Nearest, ScalingMode::Smooth}) {
        Settings scaled = fresh;
        scaled.scaling = mode;
        for (const Settings& settings : {fresh, everything(), noPlace, farCorners, scaled}) {
            const std::string text = host::formatSettings(settings);
            std::string error;
            const auto back = host::parseSettings(text, error);
            ASSERT_TRUE(back.has_value()) << error << "\n" << text;
            EXPECT_EQ(*back, settings) << text;
        }
    }
}

// The options are parsed first and applySettings then fills in what the command line left open,
// scaling, scanlines and volume from the preferences, and size, place and mute from the state.
TEST(SettingsFile, TheCommandLineWinsOverThePreferencesOverTheState) {
    // Gathers the values a run starts with, so that a case is compared in one step.
    struct Started {
        ScalingMode scaling;
        bool scanlines;
        int volume;
        bool mute;
        bool fullscreen;
        bool operator==(const Started&) const = default;
    };
    // Holds no size, place or mute, because those belong to the state.
    Settings preferencesOn;
    preferencesOn.scaling = ScalingMode::Nearest;
    preferencesOn.scanlines = true;
    preferencesOn.volumePercent = 35;
    preferencesOn.fullscreen = true;
    Settings preferencesOff = preferencesOn;
    preferencesOff.scaling = ScalingMode::Smooth;
    preferencesOff.scanlines = false;
    preferencesOff.fullscreen = false;
    // Holds no scaling, scanlines or volume, because those belong to the preferences.
    Settings stateOn;
    stateOn.size = rt::WindowSize{800, 600};
    stateOn.position = rt::WindowPosition{-40, 1200};
    stateOn.fullscreen = true;
    stateOn.mute = true;
    Settings stateOff = stateOn;
    stateOff.fullscreen = false;
    stateOff.mute = false;
    struct Case {
        const char* name;
        std::vector<std::string> args;
        Settings preferences;
        Settings state;
        Started expected;
    };
    // Giving a default value still counts as giving it: "--volume 100" must beat the 35 in the
    // preferences, so the options have to remember that it was given. In the last case the
    // preferences hold full screen too, yet the run starts windowed: beside a size, a place and
    // mute it is taken as something the window left, not as a wish, unlike in preferencesOn.
    const Case cases[] = {
        {"the files alone", {}, preferencesOn, stateOn, {ScalingMode::Nearest, true, 35, true, true}},
        {"no files: the defaults", {}, Settings{}, Settings{}, {ScalingMode::Sharp, false, 100, false, false}},
        {"values over the preferences", {"--scaling", "smooth", "--volume", "80"}, preferencesOn, stateOff,
         {ScalingMode::Smooth, true, 80, false, true}},
        {"the default value given", {"--scaling", "sharp", "--volume", "100"}, preferencesOn, stateOff,
         {ScalingMode::Sharp, true, 100, false, true}},
        {"--no-scanlines over the preferences", {"--no-scanlines"}, preferencesOn, stateOff,
         {ScalingMode::Nearest, false, 35, false, true}},
        {"flags over files that have them off", {"--scanlines", "--mute", "--fullscreen"}, preferencesOff, stateOff,
         {ScalingMode::Smooth, true, 35, true, true}},
        // Full screen at start is a preference, and what F11 left: either switches it on.
        {"full screen remembered, not preferred", {}, preferencesOff, stateOn, {ScalingMode::Smooth, false, 35, true, true}},
        // The state's own items are the state's: a preferences file cannot say them.
        {"the state's items in the preferences", {}, stateOn, Settings{}, {ScalingMode::Sharp, false, 100, false, false}},
    };
    for (const Case& c : cases) {
        host::Options options = parsed(c.args);
        host::applySettings(host::preferencesIn(c.preferences), host::stateIn(c.state), options);
        // volumePercent stays empty when neither the command line nor the preferences give it; 100
        // stands for that here.
        const Started started{options.scaling, options.scanlines, options.volumePercent.value_or(100), options.mute,
                              options.fullscreen};
        EXPECT_EQ(started, c.expected) << c.name;
        // Nothing on the command line sets the window's size or place: those are the state's.
        EXPECT_EQ(options.windowSize, c.state.size) << c.name;
        EXPECT_EQ(options.windowPosition, c.state.position) << c.name;
    }
}

TEST(SettingsFile, ScanlinesOnAndOffIsAUsageError) {
    // Runs the program itself, because both the exit code and the exact message matter. With
    // --headless, no window could open even if the contradiction were missed.
    const auto run = testing_support::runLoader({"--headless", "--scanlines", "--no-scanlines"});
    // Code 2 sets a wrong command line apart from a window that cannot open, which gives 1 in the
    // end-to-end cases below.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, "loader: --scanlines and --no-scanlines contradict each other\n");
}

// An empty command line means a run in the window, so it uses the settings. Either --headless or
// --no-config is enough to turn them off.
TEST(SettingsFile, OnlyAWindowRunWithoutNoConfigUsesIt) {
    const struct {
        std::vector<std::string> args;
        bool uses;
    } cases[] = {
        {{}, true},
        {{"--fullscreen", "--mute"}, true},
        {{"--no-config"}, false},
        {{"--headless"}, false},
        {{"--headless", "--no-config"}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(host::usesSettings(parsed(c.args)), c.uses) << testing::PrintToString(c.args);
    }
}

TEST(SettingsFile, LivesUnderXdgConfigHomeAndTheStateUnderXdgStateHome) {
    // A null xdg stands for an unset variable. Unset, empty and relative values must all fall back
    // to the folders under HOME.
    const struct {
        const char* xdg;
        const char* home;
        std::string preferences;
        std::string state;
    } cases[] = {
        {"/x", "/home/u", "/x/loader/settings.toml", "/x/loader/state.toml"},
        {nullptr, "/home/u", "/home/u/.config/loader/settings.toml", "/home/u/.local/state/loader/state.toml"},
        {"", "/home/u", "/home/u/.config/loader/settings.toml", "/home/u/.local/state/loader/state.toml"},
        // A relative XDG folder is to be ignored.
        {"conf", "/home/u", "/home/u/.config/loader/settings.toml", "/home/u/.local/state/loader/state.toml"},
    };
    for (const auto& c : cases) {
        // All three variables are replaced in each round, so the paths cannot depend on the
        // environment of whoever runs the tests. The old values return at the end of the round.
        ScopedEnv config("XDG_CONFIG_HOME", c.xdg);
        ScopedEnv state("XDG_STATE_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(host::settingsPath(), c.preferences) << (c.xdg != nullptr ? c.xdg : "(unset)");
        EXPECT_EQ(host::statePath(), c.state) << (c.xdg != nullptr ? c.xdg : "(unset)");
    }
}

TEST(SettingsFile, LoadingADamagedOneWarnsInOneLineAndGivesNothing) {
    TempDir dir;
    const std::string path = dir.path("settings.toml");
    // Each case puts something different at the same path and gives the start of the reason
    // expected for it. The large file is 70,002 bytes of valid TOML, one long comment, so its size
    // is the only ground for refusing it.
    const struct {
        const char* name;
        std::function<void()> make;
        std::string reason;  // empty: no warning
    } cases[] = {
        {"missing", [] {}, ""},
        {"good", [&] { writeFile(path, "[sound]\nvolume = 10\n"); }, ""},
        {"not TOML", [&] { writeFile(path, "[window\n"); }, "line 1: "},
        {"wrong type", [&] { writeFile(path, "[sound]\nmute = 0\n"); }, "sound.mute is not true or false"},
        {"a control character in the reason", [&] { writeFile(path, "[sound]\nvolume = 1\x01\n"); }, "line 2: "},
        {"too large", [&] { writeFile(path, "#" + std::string(70000, 'x') + "\n"); }, "larger than 65536 bytes"},
        {"a folder", [&] { std::filesystem::create_directory(path); }, "not a regular file"},
        // Opened without blocking: no writer ever comes.
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, "not a regular file"},
    };
    for (const auto& c : cases) {
        // The previous case may have left a folder or a FIFO there, which the next writeFile could
        // not simply replace; remove_all takes away either kind.
        std::filesystem::remove_all(path);
        c.make();
        std::string warning;
        const Settings settings = host::loadSettings(path, warning);
        if (c.reason.empty()) {
            // Both a good file and a missing one must stay silent. The settings are not compared
            // here, since the good file holds a volume and so differs from the defaults.
            EXPECT_EQ(warning, "") << c.name;
            continue;
        }
        // A damaged file gives no part of its contents, only the defaults.
        EXPECT_EQ(settings, Settings{}) << c.name;
        const std::string start = "settings file " + path + ": " + c.reason;
        EXPECT_EQ(warning.rfind(start, 0), 0u) << c.name << ": " << warning;
        EXPECT_TRUE(warning.ends_with("; using the defaults")) << c.name << ": " << warning;
        // The check covers newlines and the 0x01 from the file, which the parser's reason might
        // quote. The cast matters where char is signed: bytes of UTF-8 text above 0x7F would
        // otherwise count as negative and fail.
        for (const char ch : warning) EXPECT_GE(static_cast<unsigned char>(ch), 0x20) << c.name << ": " << warning;
    }
}

TEST(SettingsFile, SavingTheStateReplacesItWholeAndMakesItsFolder) {
    TempDir dir;
    // Neither of the two folders exists yet, so the first save has to make both.
    const std::string folder = dir.path("state/loader");
    const std::string path = folder + "/state.toml";
    std::string error;
    ASSERT_TRUE(host::saveState(path, everything(), error)) << error;
    std::string warning;
    // everything() also holds preferences, but the file must give back only what stateIn keeps, so
    // scaling, scanlines and volume are not written to the state.
    EXPECT_EQ(host::loadSettings(path, warning), host::stateIn(everything())) << warning;
    // Only mute is set here. The size, place and full screen from the first save must be gone
    // after the second, which shows that the file is replaced and not merged.
    Settings other;
    other.mute = false;
    ASSERT_TRUE(host::saveState(path, other, error)) << error;
    EXPECT_EQ(host::loadSettings(path, warning), other) << warning;
    // No hidden file, such as a temporary one used for the replacement, may stay behind in the
    // folder.
    EXPECT_EQ(testing_support::hiddenFiles(folder), std::vector<std::string>{});

    // Damaged since it was read, or a link put there to a file that is no state: left as it is.
    for (const char* text : {"my notes\n", "[window]\nx = 99999\ny = 0\n"}) {
        writeFile(dir.path("notes.txt"), text);
        // Removes the entry itself and not what a link points to: in the first round the saved
        // state, in the second the link from the first. The name has to be free for
        // create_symlink.
        std::filesystem::remove(path);
        std::filesystem::create_symlink(dir.path("notes.txt"), path);
        EXPECT_FALSE(host::saveState(path, other, error));
        EXPECT_EQ(error.rfind(path + " is left as it is: ", 0), 0u) << error;
        // Neither the target nor the link may change: writing through the link would destroy the
        // notes, and renaming a new file over it would destroy the link.
        EXPECT_EQ(testing_support::readFile(dir.path("notes.txt")), text);
        EXPECT_TRUE(std::filesystem::is_symlink(path));
    }

    // A file where its folder should be: the reason names it, and nothing is written.
    writeFile(dir.path("blocked"), "");
    // "blocked" is a plain file, so no folder can be made below it.
    EXPECT_FALSE(host::saveState(dir.path("blocked/loader/state.toml"), other, error));
    EXPECT_NE(error.find(dir.path("blocked")), std::string::npos) << error;
}

TEST(SettingsFile, WhatTheWindowLeftIsKeptWithinTheFilesRanges) {
    rt::WindowState window;
    // Each number lies outside what the parser accepts. Without clamping, the next run would
    // refuse the file that this one wrote.
    window.size = rt::WindowSize{100, 20000};
    window.position = rt::WindowPosition{-50000, 50000};
    window.fullscreen = true;
    const host::Options options = parsed({"--scaling", "smooth", "--scanlines", "--volume", "20"});
    const Settings kept = host::stateAtEnd(Settings{}, options, window, true);
    std::string error;
    // Going through text and back proves the clamping, because parseSettings refuses a value out
    // of range: 100 must have become 320, 20000 become 16384, and the place 32767 either way.
    const auto back = host::parseSettings(host::formatSettings(kept), error);
    ASSERT_TRUE(back.has_value()) << error;
    // The extra parentheses keep the macro from taking the comma inside the braces as one between
    // its arguments.
    EXPECT_EQ(back->size, (rt::WindowSize{320, 16384}));
    EXPECT_EQ(back->position, (rt::WindowPosition{-32767, 32767}));
    EXPECT_EQ(back->fullscreen, true);
    EXPECT_EQ(back->mute, true);
    // The options held for their run only.
    EXPECT_EQ(back->scaling, std::nullopt);
    EXPECT_EQ(back->scanlines, std::nullopt);
    EXPECT_EQ(back->volumePercent, std::nullopt);

    // With no place known from the window and none remembered, none is kept; the state must not
    // invent 0, 0.
    window.position.reset();
    EXPECT_FALSE(host::stateAtEnd(Settings{}, options, window, false).position.has_value());
}

// End to end: the file's folder given to the program, a file there that would be reported if read.
TEST(SettingsFile, OnlyAWindowRunReadsItAndNeverWithNoConfig) {
    const std::string damaged = "[window\n";
    // file says whether the damaged file is put in place, warned whether the program must report
    // it. The report serves as the sign that the file was read at all.
    const struct {
        const char* name;
        std::vector<std::string> args;
        bool file;
        bool warned;
        int exitCode;
    } cases[] = {
        {"headless", {"--headless", "--keys", "0:esc"}, true, false, 0},
        {"headless with window options", {"--headless", "--keys", "0:esc", "--fullscreen", "--mute"}, true, false, 0},
        {"headless, no file", {"--headless", "--keys", "0:esc"}, false, false, 0},
        // With no display the window never opens; the file was read for it all the same, and kept as it was.
        {"window without a display", {"--keys", "0:esc"}, true, true, 1},
        {"window with --no-config", {"--keys", "0:esc", "--no-config"}, true, false, 1},
    };
    for (const auto& c : cases) {
        TempDir config;
        const std::string path = config.path("loader/settings.toml");
        if (c.file) {
            std::filesystem::create_directory(config.path("loader"));
            writeFile(path, damaged);
            ::utimensat(AT_FDCWD, path.c_str(), std::array<timespec, 2>{{{1, 0}, {1, 0}}}.data(), 0);
        }
        // env -u takes away both display variables, so that the window fails to open on a desktop
        // as well and the exit code is the same everywhere.
        std::vector<std::string> command = {"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY"};
        for (const std::string& word : testing_support::loaderCommand(c.args)) command.push_back(word);
        const auto run = testing_support::runProgram(
            command, testing_support::ProcessOptions()
                         .withEnv("XDG_CONFIG_HOME=" + config.dir())
                         .withEnv("XDG_STATE_HOME=" + config.dir()));
        EXPECT_EQ(run.exitCode, c.exitCode) << c.name << ": " << run.err;
        const std::string warning = "loader: settings file " + path + ": line 1: ";
        EXPECT_EQ(run.err.find(warning) != std::string::npos, c.warned) << c.name << ": " << run.err;
        // The check before looks for the full warning with its path; this one also catches any
        // other mention of a settings file in the runs that must not read it.
        EXPECT_EQ(run.err.find("settings file") != std::string::npos, c.warned) << c.name << ": " << run.err;
        if (c.file) {
            EXPECT_EQ(testing_support::readFile(path), damaged) << c.name;
            struct stat seen {};
            ASSERT_EQ(::stat(path.c_str(), &seen), 0);
            // The file's time was set to 1 second after the epoch, so even a rewrite with the very
            // same bytes, which the comparison above would miss, shows up here.
            EXPECT_EQ(seen.st_mtim.tv_sec, 1) << c.name << ": the file was replaced";
            EXPECT_EQ(testing_support::hiddenFiles(config.path("loader")), std::vector<std::string>{}) << c.name;
        } else {
            // A run that leaves the settings alone must not make their folder either.
            EXPECT_FALSE(std::filesystem::exists(config.path("loader"))) << c.name;
        }
    }
}

TEST(SettingsFile, HelpNamesItsOptionsAndItsPlace) {
    const auto run = testing_support::runLoader({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    // The help must show the variables by name, not the paths they expand to on this machine.
    for (const char* item :
         {"--no-config", "--no-scanlines", "$XDG_CONFIG_HOME/loader/settings.toml", "$XDG_STATE_HOME/loader/state.toml"}) {
        EXPECT_NE(run.out.find(item), std::string::npos) << item;
    }
}

TEST(TomlNesting, CountsEveryLevelOfKeysHeadersAndValues) {
    // Depth is the sum of the header's parts, the key's parts and each array around a value;
    // braces and the second bracket of a header add nothing themselves. So "[a]" with "x = [ { b.c
    // = 1 } ]" counts a, x, the array, b and c, which makes 5. The result is the deepest point of
    // the text, not the total: a new header starts again from nothing, so "[d]" with "e" reaches 2
    // and the earlier 3 stands. In the single-quoted 'x\' the backslash escapes nothing, so the
    // string ends there and b.c.d counts.
    const struct {
        const char* text;
        std::size_t depth;
    } cases[] = {
        {"", 0},
        {"# a.b.c\n", 0},
        {"a = 1\n", 1},
        {"a.b.c = 1\n", 3},
        {"a . b . c = 1\n", 3},
        {"'a.b'.\"c.d\" = 'e.f'\n", 2},
        {"a = 1.5 # x.y.z\n", 1},
        {"[a.b]\nc = 1\n", 3},
        {"[[a.b]]\nc.d = 1\n", 4},
        {"[a.b.c]\n[d]\ne = 1\n", 3},
        {"a = { b = { c = 1 } }\n", 3},
        {"a = [[1]]\n", 3},
        {"[a]\nx = [\n  { b.c = 1 },\n]\n", 5},
        {"a = \"\"\"x.\ny.z\"\"\"\nb.c = 1\n", 2},
        {"a = 'x\\'\nb.c.d = 1\n", 3},
        // Not TOML: counted all the same, never less than the parser would go.
        {"a.b.c\n", 3},
        {"[a.b.c\n", 3},
        {"x = {a.b.c\n", 4},
    };
    for (const auto& c : cases) EXPECT_EQ(host::tomlNestingDepth(c.text), c.depth) << testing::PrintToString(c.text);
}

namespace {

// One run in the window, as the settings see it: its command line, the preferences file put in
// place before it (nullopt: left as it is), what it starts with, and what the user does in it.
struct Run {
    const char* name;
    std::optional<std::string> preferences;
    std::vector<std::string> args;
    // What the run must start with once the command line and both files are combined. size is
    // nullopt for a run that finds no remembered size.
    struct Start {
        ScalingMode scaling;
        bool scanlines;
        int volume;
        bool mute;
        bool fullscreen;
        std::optional<rt::WindowSize> size;
        bool operator==(const Start&) const = default;
    } expected;
    // nullopt when the user leaves the size alone. The two flags below mean one press each, which
    // switches the state the run started in rather than setting it.
    std::optional<rt::WindowSize> resizedTo;
    bool pressesF11 = false;
    bool pressesCtrlF8 = false;
};

// Lets googletest print a failed comparison in words instead of raw bytes. A flag that is off
// prints nothing.
std::ostream& operator<<(std::ostream& os, const Run::Start& s) {
    os << host::scalingName(s.scaling) << (s.scanlines ? " scanlines" : "") << " volume " << s.volume
       << (s.mute ? " muted" : "") << (s.fullscreen ? " full screen" : "");
    if (s.size) os << " " << s.size->width << "x" << s.size->height;
    return os;
}

// Each run as the program makes it: its settings read, and its state kept at the end.
void runOneAfterAnother(const std::vector<Run>& runs) {
    // Declared before the two variables, so that they get their old values back before the folder
    // is deleted.
    TempDir dir;
    ScopedEnv config("XDG_CONFIG_HOME", dir.path("config").c_str());
    ScopedEnv state("XDG_STATE_HOME", dir.path("state").c_str());
    // Only the preferences' folder is made here; the first saveState has to make the state's own.
    std::filesystem::create_directories(dir.path("config/loader"));
    // Holds the text last put in the preferences file, across runs, so that runs which bring no
    // new text still check that it is untouched.
    std::string preferences;
    for (const Run& run : runs) {
        if (run.preferences) {
            preferences = *run.preferences;
            writeFile(host::settingsPath(), preferences);
        }
        host::Options options = parsed(run.args);
        // Filled with what the state held before this run and handed to stateAtEnd at the end,
        // which needs it to tell a change the user made from an option that held for one run.
        Settings remembered;
        std::vector<std::string> warnings;
        const std::string stateFile = host::readWindowSettings(options, remembered, warnings);
        EXPECT_EQ(warnings, std::vector<std::string>{}) << run.name;
        const Run::Start started{options.scaling, options.scanlines, options.volumePercent.value_or(100),
                                 options.mute,    options.fullscreen, options.windowSize};
        EXPECT_EQ(started, run.expected) << run.name;

        rt::WindowState window;
        window.size = run.resizedTo.value_or(options.windowSize.value_or(rt::WindowSize{960, 720}));
        // Comparing two bools with != flips the first when the second is true, so one press of F11
        // turns full screen on if it was off and off if it was on. The mute below works the same
        // way.
        window.fullscreen = options.fullscreen != run.pressesF11;
        const bool muted = options.mute != run.pressesCtrlF8;
        std::string error;
        // readWindowSettings returns the path to save to. It would be empty if the state could not
        // be read, and then nothing may be saved.
        ASSERT_EQ(stateFile, host::statePath()) << run.name;
        ASSERT_TRUE(host::saveState(stateFile, host::stateAtEnd(remembered, options, window, muted), error)) << error;
        // The preferences are the user's: never written, so their comments stay.
        if (!preferences.empty()) {
            EXPECT_EQ(testing_support::readFile(host::settingsPath()), preferences) << run.name;
        }
    }
}

}  // namespace

TEST(SettingsFile, EachRunStartsFromWhatTheUserLeftAndPreferred) {
    const std::string preferred =
        "# Chosen by hand.\n[window]\nscaling = 'smooth'  # blurry is fine\nscanlines = true\nfullscreen = true\n"
        "[sound]\nvolume = 30\n";
    const rt::WindowSize small{800, 600};
    // Each run depends on the ones before it, so the order matters. The first mutes with Ctrl+F8
    // and the second starts muted; the second presses F11 and the third starts in full screen; the
    // third switches both back. The sixth is muted and in full screen only through its options,
    // with no key pressed, so the seventh must start with neither.
    runOneAfterAnother({
        {"the first, with no files", std::nullopt, {}, {ScalingMode::Sharp, false, 100, false, false, std::nullopt},
         small, false, true},
        {"its size and Ctrl+F8 remembered",
         std::nullopt,
         {"--scaling", "nearest", "--volume", "40", "--scanlines"},
         {ScalingMode::Nearest, true, 40, true, false, small},
         std::nullopt,
         true,
         false},
        {"options for their run only, F11 remembered", std::nullopt, {}, {ScalingMode::Sharp, false, 100, true, true, small},
         std::nullopt, true, true},
        {"F11 and Ctrl+F8 switched back", preferred, {}, {ScalingMode::Smooth, true, 30, false, true, small}, std::nullopt,
         false, false},
        {"the command line over the preferences",
         std::nullopt,
         {"--scaling", "sharp", "--no-scanlines", "--volume", "90"},
         {ScalingMode::Sharp, false, 90, false, true, small},
         std::nullopt,
         true,
         false},
        {"full screen preferred, whatever F11 left", "# Windowed.\n[window]\nscaling = 'smooth'\n",
         {"--fullscreen", "--mute"}, {ScalingMode::Smooth, false, 100, true, true, small}, std::nullopt, false, false},
        {"--fullscreen and --mute for their run only", std::nullopt, {}, {ScalingMode::Smooth, false, 100, false, false, small},
         std::nullopt, false, false},
    });
}

// A settings file that also holds a size, a place and mute serves as the state as long as there is
// no state file. The first run saves one, and from then on the size and full screen come from
// there: the second run starts at 800x600 and windowed although the old file still says 720x540
// and full screen. Scaling, scanlines and volume go on coming from the old file.
TEST(SettingsFile, AnOldFileIsReadOnceAsStateAndKeepsItsPreferences) {
    const std::string old =
        "# The loader's window and sound as the last run in the window left them; the command line wins.\n\n"
        "[window]\nfullscreen = true\nheight = 540\nscaling = 'nearest'\nscanlines = true\nwidth = 720\nx = 10\ny = 20\n\n"
        "[sound]\nmute = true\nvolume = 40\n";
    const rt::WindowSize oldSize{720, 540};
    runOneAfterAnother({
        {"the old file as state and preferences", old, {}, {ScalingMode::Nearest, true, 40, true, true, oldSize},
         rt::WindowSize{800, 600}, true, false},
        // Its full screen was the window's: F11 left it, and the file's line no longer counts.
        {"the state from its own file", std::nullopt, {}, {ScalingMode::Nearest, true, 40, true, false, rt::WindowSize{800, 600}},
         std::nullopt, false, false},
    });
}

TEST(SettingsFile, ADamagedStateIsNeverWrittenOver) {
    // make gets the paths as arguments because each case has a folder of its own. aside is the
    // file that the link cases point to; the other cases leave it absent.
    const struct {
        const char* name;
        std::function<void(const std::string& path, const std::string& aside)> make;
        const char* reason;
    } cases[] = {
        {"not TOML", [](const std::string& path, const std::string&) { writeFile(path, "my notes\n"); }, "line 1: "},
        {"a link to a file that is not TOML",
         [](const std::string& path, const std::string& aside) {
             writeFile(aside, "my notes\n");
             std::filesystem::create_symlink(aside, path);
         },
         "line 1: "},
        {"a link to a deep file",
         [](const std::string& path, const std::string& aside) {
             writeFile(aside, dottedKey(32000) + " = 1\n");
             std::filesystem::create_symlink(aside, path);
         },
         "keys nested more than 64 tables deep"},
        {"a value out of its range",
         [](const std::string& path, const std::string&) { writeFile(path, "[window]\nx = 99999\ny = 0\n"); },
         "window.x is 99999"},
        {"a folder", [](const std::string& path, const std::string&) { std::filesystem::create_directory(path); },
         "not a regular file"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        // This folder is never made, so there are no preferences to warn about and the one warning
        // expected below can only concern the state.
        ScopedEnv config("XDG_CONFIG_HOME", dir.path("config").c_str());
        ScopedEnv state("XDG_STATE_HOME", dir.path("state").c_str());
        std::filesystem::create_directories(dir.path("state/loader"));
        const std::string path = host::statePath();
        const std::string aside = dir.path("notes.txt");
        c.make(path, aside);
        // Gives the linked file a known mode, so that a change of its permissions can be seen at
        // the end of the case.
        if (std::filesystem::exists(aside)) ::chmod(aside.c_str(), 0600);
        host::Options options = parsed({});
        Settings remembered;
        std::vector<std::string> warnings;
        // The empty path is how the caller learns not to save at the end of the run, which is what
        // keeps the damaged file as it is.
        EXPECT_EQ(host::readWindowSettings(options, remembered, warnings), "") << c.name;
        EXPECT_EQ(remembered, Settings{}) << c.name;
        // Fatal, since the lines after it use warnings[0].
        ASSERT_EQ(warnings.size(), 1u) << c.name;
        EXPECT_EQ(warnings[0].rfind("window state file " + path + ": " + c.reason, 0), 0u) << warnings[0];
        EXPECT_TRUE(warnings[0].ends_with("; starting afresh and leaving the file as it is")) << warnings[0];
        if (std::filesystem::exists(aside)) {
            struct stat seen {};
            ASSERT_EQ(::stat(aside.c_str(), &seen), 0);
            // The mask drops the bits for the kind of file and leaves only the permissions.
            EXPECT_EQ(seen.st_mode & 0777, 0600u) << c.name;
        }
    }
}

// End to end, with no display: the window never opens, but its settings are read for it first.
TEST(SettingsFile, ADeepFileIsOneLineAndTheDefaults) {
    // A key and a header take different ways through the parser, so both are tried at 32,000
    // levels in the whole program, where running out of stack would end the process.
    for (const std::string& text : {dottedKey(32000) + " = 1\n", "[" + dottedKey(32000) + "]\n"}) {
        TempDir config;
        std::filesystem::create_directory(config.path("loader"));
        writeFile(config.path("loader/settings.toml"), text);
        std::vector<std::string> command = {"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY"};
        for (const std::string& word : testing_support::loaderCommand({"--keys", "0:esc"})) command.push_back(word);
        const auto run = testing_support::runProgram(command, testing_support::ProcessOptions()
                                                                  .withEnv("XDG_CONFIG_HOME=" + config.dir())
                                                                  .withEnv("XDG_STATE_HOME=" + config.dir()));
        // Code 1 is the ordinary failure to open a window. A process killed while parsing would
        // not end this way, so this shows that the run went on past the file.
        EXPECT_EQ(run.exitCode, 1) << run.err;
        // The text runs from the program's name to the final newline, so the whole report must be
        // this single line.
        EXPECT_NE(run.err.find("loader: settings file " + config.path("loader/settings.toml") +
                               ": keys nested more than 64 tables deep; using the defaults\n"),
                  std::string::npos)
            << run.err;
    }
}
