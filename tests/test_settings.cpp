// The window's remembered settings: what a file says, what a damaged one gets, the command
// line over the file, where the file is, its atomic replacement, and the runs that leave it alone.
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
#include "support/CaseNames.h"
#include "support/Files.h"
#include "support/Process.h"

using host::Settings;
using rt::ScalingMode;
using testing_support::ByName;
using testing_support::TempDir;

namespace {

// Binary mode keeps the bytes as given, which the damaged texts depend on. The stream closes on
// return, so the text is in the file before the caller loads it.
void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Runs the real option parser over the arguments, with a program name put first as argv[0]. The
// pointers in argv point into the strings of args, so they are taken after the insert, which may
// move those strings.
host::Options parsed(std::vector<std::string> args) {
    args.insert(args.begin(), "loader");
    std::vector<const char*> argv;
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    host::Options options;
    std::string message;
    // EXPECT rather than ASSERT, since ASSERT can't be used in a function that returns a value.
    // After a failed parse the caller still gets the options as far as they were filled.
    EXPECT_EQ(host::parseOptions(static_cast<int>(argv.size()), argv.data(), options, message), host::ParseOutcome::Run)
        << message;
    return options;
}

// Values that differ from what an empty file leads to, so a setting that is lost on the way shows
// up in a comparison. The negative x also covers a window left of the main screen.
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
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value is copied before the change, because the pointer from getenv may not
        // survive a setenv of the same name.
        if (const char* was = std::getenv(name)) was_ = was;
        // A null value removes the variable, while an empty string leaves it set but empty. The
        // path tests need both.
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    // Puts back the earlier value, or removes the variable if there was none, also when a failed
    // ASSERT leaves the test early.
    ~ScopedEnv() {
        if (was_) {
            ::setenv(name_.c_str(), was_->c_str(), 1);
        } else {
            ::unsetenv(name_.c_str());
        }
    }
    // A copy would restore the variable a second time, perhaps after a later change.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    // Empty when the variable did not exist, which is not the same as holding an empty string.
    std::optional<std::string> was_;
};

struct GoodFile {
    const char* name;
    const char* text;
    Settings expected;
};

class GoodSettingsFile : public testing::TestWithParam<GoodFile> {};

TEST_P(GoodSettingsFile, SaysWhatItHolds) {
    std::string error;
    // The text is parsed straight from memory, so these cases need no file. The error is of
    // interest only when no settings come back.
    const auto settings = host::parseSettings(GetParam().text, error);
    ASSERT_TRUE(settings.has_value()) << error;
    EXPECT_EQ(*settings, GetParam().expected);
}

// Zero is the lowest volume allowed and has to be kept as a given value, not taken for a missing
// one.
Settings soundOnly() {
    Settings settings;
    settings.volumePercent = 0;
    settings.mute = false;
    return settings;
}

// Size and position are independent pairs: a file may give one and leave out the other. The origin
// is a real place, so 0, 0 must not read as none.
Settings placeOnly() {
    Settings settings;
    settings.position = rt::WindowPosition{0, 0};
    return settings;
}

// In the case with unknown keys, the volume of "loud" belongs to the table sound.extra and not to
// sound, so its wrong type does no harm. The last case writes the same settings in TOML's other
// notations, and its lambda is called on the spot to build the expected value.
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
         Settings settings = placeOnly();
         settings.volumePercent = 0;
         settings.mute = false;
         return settings;
     }()},
};
INSTANTIATE_TEST_SUITE_P(Settings, GoodSettingsFile, testing::ValuesIn(kGoodFiles), ByName());

struct DamagedFile {
    const char* name;
    const char* text;
    const char* error;  // how the reason starts
};

class DamagedSettingsFile : public testing::TestWithParam<DamagedFile> {};

TEST_P(DamagedSettingsFile, GivesNothingAndSaysWhy) {
    std::string error;
    EXPECT_FALSE(host::parseSettings(GetParam().text, error).has_value());
    // rfind with position 0 looks at the start alone, so this is a prefix test. The table fixes
    // the line or key that is blamed and leaves the rest of the wording free.
    EXPECT_EQ(error.rfind(GetParam().error, 0), 0u) << error;
    // The reason becomes part of a one-line warning, so it may not bring a line break of its own.
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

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
    {"ScalingInCapitals", "[window]\nscaling = \"Sharp\"\n", "window.scaling is not one of"},
    {"VolumePast100", "[sound]\nvolume = 101\n", "sound.volume is 101, not 0 to 100"},
    {"VolumeNegative", "[sound]\nvolume = -1\n", "sound.volume is -1, not 0 to 100"},
    // Halves of a pair.
    {"WidthWithoutHeight", "[window]\nwidth = 800\n", "window.width is given without window.height"},
    {"YWithoutX", "[window]\ny = 10\n", "window.y is given without window.x"},
    // The sound table's damage counts as much as the window's.
    {"GoodWindowBadSound", "[window]\nx = 0\ny = 0\n[sound]\nvolume = 200\n", "sound.volume is 200"},
};
INSTANTIATE_TEST_SUITE_P(Settings, DamagedSettingsFile, testing::ValuesIn(kDamagedFiles), ByName());

}  // namespace

TEST(SettingsFile, WhatIsWrittenReadsBackTheSame) {
    Settings fresh;
    Settings noPlace = everything();
    // Leaves a size without a place, the reverse of the file that has a place and no size.
    noPlace.position.reset();
    Settings farCorners = everything();
    // Takes the largest width with the smallest height, and the two ends of the coordinate range.
    // These limits are themselves allowed, so they must come back unchanged.
    farCorners.size = rt::WindowSize{16384, 240};
    farCorners.position = rt::WindowPosition{-32767, 32767};
    for (const ScalingMode mode : {ScalingMode::Sharp, ScalingMode::Nearest, ScalingMode::Smooth}) {
        Settings scaled = fresh;
        scaled.scaling = mode;
        for (const Settings& settings : {fresh, everything(), noPlace, farCorners, scaled}) {
            // Writing and parsing are checked against each other: whatever formatSettings puts
            // out, parseSettings must accept and turn into equal settings. The text is shown on
            // failure, since either side may be the cause.
            const std::string text = host::formatSettings(settings);
            std::string error;
            const auto back = host::parseSettings(text, error);
            ASSERT_TRUE(back.has_value()) << error << "\n" << text;
            EXPECT_EQ(*back, settings) << text;
        }
    }
}

TEST(SettingsFile, TheCommandLineWinsOverIt) {
    // The values a run would start with, once file and command line are combined. The defaulted
    // comparison lets one EXPECT_EQ check the five together.
    struct Started {
        ScalingMode scaling;
        bool scanlines;
        int volume;
        bool mute;
        bool fullscreen;
        bool operator==(const Started&) const = default;
    };
    Settings allOn = everything();
    // Starts from the same full settings, so its volume stays at 35 although the switches are off.
    // That is why the last case still expects 35.
    Settings allOff = everything();
    allOff.scaling = ScalingMode::Smooth;
    allOff.scanlines = false;
    allOff.mute = false;
    allOff.fullscreen = false;
    struct Case {
        const char* name;
        std::vector<std::string> args;
        Settings file;
        Started expected;
    };
    // The case with the default value given is the subtle one: --volume 100 must beat the file's
    // 35 although 100 is also what a run without the option gets. Comparing an option with its
    // default can't tell the two apart, so the parser has to record that it was given.
    const Case cases[] = {
        {"the file alone", {}, allOn, {ScalingMode::Nearest, true, 35, true, true}},
        {"an empty file: the defaults", {}, Settings{}, {ScalingMode::Sharp, false, 100, false, false}},
        {"values over the file", {"--scaling", "smooth", "--volume", "80"}, allOn, {ScalingMode::Smooth, true, 80, true, true}},
        {"the default value given", {"--scaling", "sharp", "--volume", "100"}, allOn, {ScalingMode::Sharp, true, 100, true, true}},
        {"--no-scanlines over the file", {"--no-scanlines"}, allOn, {ScalingMode::Nearest, false, 35, true, true}},
        {"flags over a file that has them off",
         {"--scanlines", "--mute", "--fullscreen"},
         allOff,
         {ScalingMode::Smooth, true, 35, true, true}},
    };
    for (const Case& c : cases) {
        host::Options options = parsed(c.args);
        // The command line is parsed first and the file applied after it, so the file may fill in
        // just what the arguments left open.
        host::applySettings(c.file, options);
        // A volume that neither the arguments nor the file gave is still unset here and counts as
        // 100.
        const Started started{options.scaling, options.scanlines, options.volumePercent.value_or(100), options.mute,
                              options.fullscreen};
        EXPECT_EQ(started, c.expected) << c.name;
        // Nothing on the command line sets the window's size or place: those are the file's.
        EXPECT_EQ(options.windowSize, c.file.size) << c.name;
        EXPECT_EQ(options.windowPosition, c.file.position) << c.name;
    }
}

TEST(SettingsFile, ScanlinesOnAndOffIsAUsageError) {
    // The contradiction is found while the options are read, so the real program is run and both
    // its exit code and its exact message are checked.
    const auto run = testing_support::runLoader({"--headless", "--scanlines", "--no-scanlines"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, "loader: --scanlines and --no-scanlines contradict each other\n");
}

TEST(SettingsFile, OnlyAWindowRunWithoutNoConfigUsesIt) {
    // The settings belong to the window, so a headless run leaves them out even without
    // --no-config. Options such as --mute don't change that: they override single values, not the
    // use of the file.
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

TEST(SettingsFile, LivesUnderXdgConfigHome) {
    // A null xdg means the variable is unset, and an empty one must be treated alike. In both
    // cases the path falls back to .config under the home folder.
    const struct {
        const char* xdg;
        const char* home;
        std::string expected;
    } cases[] = {
        {"/conf", "/home/u", "/conf/loader/settings.toml"},
        {nullptr, "/home/u", "/home/u/.config/loader/settings.toml"},
        {"", "/home/u", "/home/u/.config/loader/settings.toml"},
        // A relative XDG_CONFIG_HOME is to be ignored.
        {"conf", "/home/u", "/home/u/.config/loader/settings.toml"},
    };
    for (const auto& c : cases) {
        // Both guards end with each pass of the loop, so no case sees the variables of the one
        // before.
        ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(host::settingsPath(), c.expected) << (c.xdg != nullptr ? c.xdg : "(unset)");
    }
}

TEST(SettingsFile, LoadingADamagedOneWarnsInOneLineAndGivesNothing) {
    TempDir dir;
    const std::string path = dir.path("settings.toml");
    // The cases build their file through a function, because some need a folder or a FIFO instead
    // of text. The oversized file is one long comment of about 70000 bytes, valid TOML, so its
    // size alone can be the reason to refuse it.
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
        // Each case starts with nothing at the path. remove_all also clears the folder an earlier
        // case made, and does nothing when the path is missing.
        std::filesystem::remove_all(path);
        c.make();
        std::string warning;
        const Settings settings = host::loadSettings(path, warning);
        // A missing file is as normal as a good one and must stay silent. The checks below are for
        // files that were refused.
        if (c.reason.empty()) {
            EXPECT_EQ(warning, "") << c.name;
            continue;
        }
        EXPECT_EQ(settings, Settings{}) << c.name;
        const std::string start = "settings file " + path + ": " + c.reason;
        EXPECT_EQ(warning.rfind(start, 0), 0u) << c.name << ": " << warning;
        EXPECT_TRUE(warning.ends_with("; using the defaults")) << c.name << ": " << warning;
        // The reason may quote the file, so a control character in it must not reach the terminal.
        // The cast keeps bytes above 7Fh from counting as negative where char is signed.
        for (const char ch : warning) EXPECT_GE(static_cast<unsigned char>(ch), 0x20) << c.name << ": " << warning;
    }
}

TEST(SettingsFile, SavingReplacesItWholeAndMakesItsFolder) {
    TempDir dir;
    // Neither of the two folder levels exists yet, so the first save has to create both.
    const std::string folder = dir.path("config/loader");
    const std::string path = folder + "/settings.toml";
    std::string error;
    ASSERT_TRUE(host::saveSettings(path, everything(), error)) << error;
    // The second settings hold a volume alone. If saving merged them into the old file, the size
    // of 800 x 600 and the rest would still be there on loading.
    Settings other;
    other.volumePercent = 5;
    ASSERT_TRUE(host::saveSettings(path, other, error)) << error;
    std::string warning;
    EXPECT_EQ(host::loadSettings(path, warning), other) << warning;
    // No hidden file may stay behind in the folder once the new settings have taken the old ones'
    // place.
    EXPECT_EQ(testing_support::hiddenFiles(folder), std::vector<std::string>{});

    // A file where its folder should be: the reason names it, and nothing is written.
    writeFile(dir.path("blocked"), "");
    // The name blocked is a plain file, so no folder can be created beneath it and the save has to
    // fail.
    EXPECT_FALSE(host::saveSettings(dir.path("blocked/loader/settings.toml"), other, error));
    EXPECT_NE(error.find(dir.path("blocked")), std::string::npos) << error;
}

TEST(SettingsFile, WhatTheWindowLeftIsKeptWithinTheFilesRanges) {
    rt::WindowState window;
    // Each number lies outside what a file may hold: width 100 rises to 320, height 20000 drops to
    // 16384, and the place is drawn in to -32767 and 32767.
    window.size = rt::WindowSize{100, 20000};
    window.position = rt::WindowPosition{-50000, 50000};
    window.fullscreen = true;
    host::Options options = parsed({"--scaling", "smooth", "--scanlines"});
    // The last argument is the mute state at the end of the run. It is true here although --mute
    // was not given, and it is what gets kept.
    const Settings kept = host::settingsAtEnd(options, window, true);
    std::string error;
    // Goes through the text because parseSettings refuses values out of range: one that was not
    // drawn in would make the next run reject the whole file.
    const auto back = host::parseSettings(host::formatSettings(kept), error);
    ASSERT_TRUE(back.has_value()) << error;
    EXPECT_EQ(back->size, (rt::WindowSize{320, 16384}));
    EXPECT_EQ(back->position, (rt::WindowPosition{-32767, 32767}));
    EXPECT_EQ(back->fullscreen, true);
    EXPECT_EQ(back->scaling, ScalingMode::Smooth);
    EXPECT_EQ(back->scanlines, true);
    EXPECT_EQ(back->volumePercent, 100);
    EXPECT_EQ(back->mute, true);

    // A window that reports no place leaves none in the settings, instead of a made-up 0, 0.
    window.position.reset();
    EXPECT_FALSE(host::settingsAtEnd(options, window, false).position.has_value());
}

// End to end: the file's folder given to the program, a file there that would be reported if read.
TEST(SettingsFile, OnlyAWindowRunReadsItAndNeverWithNoConfig) {
    // An unclosed table makes any reading of the file visible as a warning, so silence shows that
    // the file was not read.
    const std::string damaged = "[window\n";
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
        // A fresh folder for each case, so that a file or folder from one can't affect the next.
        TempDir config;
        const std::string path = config.path("loader/settings.toml");
        if (c.file) {
            std::filesystem::create_directory(config.path("loader"));
            // After writing, the file is dated one second past the epoch. A later rewrite would
            // give it a new date even if the bytes were the same.
            writeFile(path, damaged);
            ::utimensat(AT_FDCWD, path.c_str(), std::array<timespec, 2>{{{1, 0}, {1, 0}}}.data(), 0);
        }
        // env takes both display variables away, so a window run fails with exit code 1 wherever
        // the tests run, and no window appears on a desktop.
        std::vector<std::string> command = {"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY"};
        for (const std::string& word : testing_support::loaderCommand(c.args)) command.push_back(word);
        // The program finds its settings through XDG_CONFIG_HOME, which points it at this case's
        // folder and away from the user's own file.
        const auto run = testing_support::runProgram(
            command, testing_support::ProcessOptions().withEnv("XDG_CONFIG_HOME=" + config.dir()));
        EXPECT_EQ(run.exitCode, c.exitCode) << c.name << ": " << run.err;
        const std::string warning = "loader: settings file " + path + ": line 1: ";
        EXPECT_EQ(run.err.find(warning) != std::string::npos, c.warned) << c.name << ": " << run.err;
        // The check above wants the exact path and line. This one looks for any mention of a
        // settings file, so a quiet case can't pass with a differently worded warning.
        EXPECT_EQ(run.err.find("settings file") != std::string::npos, c.warned) << c.name << ": " << run.err;
        if (c.file) {
            EXPECT_EQ(testing_support::readFile(path), damaged) << c.name;
            // The word struct is needed here, because stat is also the name of the function called
            // next.
            struct stat seen {};
            ASSERT_EQ(::stat(path.c_str(), &seen), 0);
            EXPECT_EQ(seen.st_mtim.tv_sec, 1) << c.name << ": the file was replaced";
            EXPECT_EQ(testing_support::hiddenFiles(config.path("loader")), std::vector<std::string>{}) << c.name;
        } else {
            // A run that had no file must not create the folder for one either.
            EXPECT_FALSE(std::filesystem::exists(config.path("loader"))) << c.name;
        }
    }
}

TEST(SettingsFile, HelpNamesItsOptionsAndItsPlace) {
    const auto run = testing_support::runLoader({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    // The path is looked for with the variable's name in it, as the help text is to show the rule
    // and not the folder of whoever runs it.
    for (const char* item : {"--no-config", "--no-scanlines", "$XDG_CONFIG_HOME/loader/settings.toml"}) {
        EXPECT_NE(run.out.find(item), std::string::npos) << item;
    }
}
