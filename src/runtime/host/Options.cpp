/*
 * Turns the command line into Options, or into a message and an outcome telling the caller whether
 * to run, stop or report an error. The words are first checked against the declared options; then
 * CLI11 parses them, storing some values straight into Options and others as text in TypedValues.
 * The convert functions check that text and fill in the rest, and the output names are compared
 * last, when the snapshots among them are known. The first problem ends the work, so Options may
 * be half filled whenever the outcome is not Run.
 */
#include "runtime/host/Options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <utility>
#include <iostream>

#include "runtime/capture/OutputFile.h"
#include "runtime/platform/Files.h"

namespace host {
namespace {

// Reads the two characters at at and at + 1 without a bounds check, so the caller must have
// checked the length. value is written even when it exceeds the limit: "24" with limit 23 stores
// 24 and returns false, so value counts only after true.
bool twoDigits(const std::string& text, std::size_t at, std::uint32_t limit, std::uint32_t& value) {
    if (text[at] < '0' || text[at] > '9' || text[at + 1] < '0' || text[at + 1] > '9') return false;
    value = static_cast<std::uint32_t>((text[at] - '0') * 10 + (text[at + 1] - '0'));
    return value <= limit;
}

// The size is compared first because the unsigned subtraction would wrap for a text shorter than
// the suffix. Case matters: "A.PNG" does not end with ".png".
bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// from_chars takes no leading space or sign for an unsigned value, and the check of end refuses
// trailing characters such as the "ms" in "12ms". A number past 64 bits gives nothing too, just as
// a word does; a caller that must tell the two apart asks allDigits as well.
std::optional<std::uint64_t> parseCount(const std::string& text) {
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Digits only: a whole number, however large.
bool allDigits(const std::string& text) {
    // all_of holds for an empty range, so the empty text has to be ruled out on its own.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

constexpr std::uint64_t kMostVolumePercent = 100;
// The heap DOS leaves free is counted in 32 bits.
constexpr std::uint64_t kMostHeapBytes = 0xFFFFFFFF;

// The 2 s given for Ctrl+PgUp repeats kBackToPreviousUs from Jumps.h by hand: whoever changes one
// must change the other.
constexpr const char* kKeysHelp = R"(Keys in the window:
  Up, Down, Esc, any key  as the show asks for them
  Ctrl+Break (Ctrl+Pause) end the program (exit 255), as DOS does: at the show's next key read or output
  Ctrl+F9                 end the program at once (exit 255), every capture finished
  Pause                   freeze the show; the next key goes on (and is not passed on)
  Alt+Enter, F11          full screen or window
  Ctrl+F5                 save the picture as capture/imageNNNN.png (960x720, as the window shows it)
                          and capture/imageNNNN-raw.png (320x200 or 720x400, as --snap writes it)
  Ctrl+F6                 start or stop recording the sound to capture/audioNNNN.wav
  Ctrl+F7                 start or stop recording a video to capture/videoNNNN.mkv, a chapter a scene
  Ctrl+F8                 mute or unmute
  Ctrl+PgDn               go to the next scene (in the breakout, the last one, nothing)
  Ctrl+PgUp               go back to this scene's start; within 2 s of it, to the scene before
  Ctrl+Home               go back to the show's start
                          A jump replays the run to there at once with the keys given so far
                          (and Enter, Space where the way needs them); a Ctrl+F6 or Ctrl+F7
                          recording stops first. None while --trace, --wav, --dro, --record or
                          --snap records the run.
Held keys repeat at the PC keyboard's rate (after 500 ms, 30 a second).)";

constexpr const char* kSettingsHelp = R"(Settings of a run in the window (headless runs and --no-config use none):
  $XDG_CONFIG_HOME/loader/settings.toml (~/.config/loader/settings.toml)
      the preferences: scaling, scanlines, volume, full screen at start; read, never written
  $XDG_STATE_HOME/loader/state.toml (~/.local/state/loader/state.toml)
      what the window was left like: its size and place, full screen (F11, Alt+Enter) and mute
      (Ctrl+F8); written at the end of each run in the window
  Options on the command line hold for their run only and win over both.)";

constexpr const char* kFilesHelp = R"(Files written:
  capture/imageNNNN.png, capture/imageNNNN-raw.png, capture/audioNNNN.wav, capture/videoNNNN.mkv
      the window's captures (Ctrl+F5, Ctrl+F6, Ctrl+F7), each with the next free number
  .NAME.partPID
      every output while it is written, renamed into place once complete
  $XDG_STATE_HOME/loader/state.toml
      the window's state)";

constexpr const char* kExitCodesHelp = R"(Exit codes:
  0    the show ran to its end, or ESC at the warning
  1    the host could not provide what is needed (no display: try --headless), or a capture failed
  2    a usage error: a bad option or value (nothing is run)
  124  a run stopped by --max-ms, or a headless one with no scripted key left to wait for
  203  the off-screen buffer could not be obtained
  255  Ctrl-Break, Ctrl+F9, closing the window, SIGINT, SIGTERM, SIGHUP or SIGQUIT)";

}  // namespace

std::optional<rt::ScalingMode> parseScaling(const std::string& text) {
    // In any case, as the key names are: a word typed as Sharp means the same.
    std::string word = text;
    // The cast to unsigned char is needed because tolower is undefined for a negative char, which
    // a byte above 127 can be.
    for (char& ch : word) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    for (const rt::ScalingMode mode : {rt::ScalingMode::Sharp, rt::ScalingMode::Nearest, rt::ScalingMode::Smooth}) {
        // Comparing with scalingName keeps the spellings in one place. A new mode needs its case
        // there and an entry in this loop's list.
        if (word == scalingName(mode)) return mode;
    }
    return std::nullopt;
}

const char* scalingName(rt::ScalingMode mode) {
    switch (mode) {
        case rt::ScalingMode::Nearest: return "nearest";
        case rt::ScalingMode::Smooth: return "smooth";
        // Sharp leaves the switch for the return at the end, which also answers for a value
        // outside the enumerators. With no default label, a compiler can still warn about a mode
        // that has no case.
        case rt::ScalingMode::Sharp: break;
    }
    return "sharp";
}

std::uint32_t localTimeCentiseconds() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    // Same scale as parseClock: hundredths of a second since local midnight. 01:02:03 and
    // 450,000,000 ns give 3723 seconds, so 372300 + 45 = 372345.
    return static_cast<std::uint32_t>(((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 100 +
                                      now.tv_nsec / 10'000'000);
}

// The length and the separators are checked first, which makes the reads at 0, 3, 6 and 9 stay
// inside the text. "12:34:56.78" is 45296 seconds and gives 4529678; "7:05:00.00" is refused for
// its ten characters, so leading zeros are required.
std::optional<std::uint32_t> parseClock(const std::string& text) {
    if (text.size() != 11 || text[2] != ':' || text[5] != ':' || text[8] != '.') return std::nullopt;
    std::uint32_t hh = 0, mm = 0, ss = 0, cc = 0;
    if (!twoDigits(text, 0, 23, hh) || !twoDigits(text, 3, 59, mm) || !twoDigits(text, 6, 59, ss) ||
        !twoDigits(text, 9, 99, cc)) {
        return std::nullopt;
    }
    return ((hh * 60 + mm) * 60 + ss) * 100 + cc;
}

namespace {

// No value of ours starts with "--": that is the next option, taken as the value of one
// whose value was left out.
bool missingValue(const CLI::App& app, std::string& message) {
    for (const CLI::Option* option : app.get_options()) {
        for (const std::string& value : option->results()) {
            // Flags expect no items and are passed over. Only a double dash counts as the next
            // option, so "-" for the standard output stays a valid value of --trace.
            if (option->get_items_expected_max() > 0 && value.rfind("--", 0) == 0) {
                message = option->get_name() + ": the value is missing ('" + value + "' is an option)";
                return true;
            }
        }
    }
    return false;
}

// Where an output's bytes end up: the file itself when it is there, else the path it will have.
struct Place {
    bool exists = false;
    // Means something only while exists is true; samePlace does not look at it otherwise.
    platform::FileIdentity identity;
    bool discards = false;  // the null device: any number of outputs may go there
    std::filesystem::path resolved;
};

Place placeOf(const std::string& path) {
    Place place;
    const platform::FileStatus seen = platform::statusOf(path);
    if (seen.kind != platform::FileKind::missing) {
        place.exists = true;
        place.identity = seen.identity;
        place.discards = seen.discards;
    }
    std::error_code ignored;
    // The path is made absolute first because weakly_canonical can leave a relative path relative
    // when no part of it exists, and two spellings of one file would then differ. It resolves
    // links in the part that exists and tidies the rest by its text alone. The error_code forms
    // report file system errors there instead of throwing them.
    place.resolved = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ignored), ignored);
    return place;
}

bool samePlace(const Place& a, const Place& b) {
    // Has to come before the identity test, as two outputs to the null device have the same
    // identity and would be refused.
    if (a.discards && b.discards) return false;
    if (a.exists && b.exists) return a.identity == b.identity;
    // Reached when at least one of the two does not exist yet, so there is no pair of identities
    // to compare and the resolved paths decide.
    return a.resolved == b.resolved;
}

// Two captures into one file would leave only the one renamed into place last, or a mix of both;
// however the two names are spelled (symlinks, "..", "./").
bool sharedOutput(const Options& options, std::string& message) {
    std::vector<std::pair<std::string, std::string>> outputs;
    for (const auto& [name, path] : {std::pair{"--trace", &options.tracePath}, std::pair{"--wav", &options.wavPath},
                                     std::pair{"--dro", &options.droPath}, std::pair{"--record", &options.recordPath}}) {
        if (!path->empty()) outputs.emplace_back(name, *path);
    }
    for (const auto& snap : options.snapshots) outputs.emplace_back("--snap", snap.path);
    std::vector<Place> places;
    // Each place is looked up once, before the comparison of all pairs: four outputs make six
    // pairs but need only four lookups.
    for (const auto& output : outputs) places.push_back(placeOf(output.second));
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        for (std::size_t j = i + 1; j < outputs.size(); ++j) {
            if (samePlace(places[i], places[j])) {
                message = outputs[i].first + " and " + outputs[j].first + " both write " + outputs[j].second;
                return true;
            }
        }
    }
    return false;
}

// The options' texts as typed, before they are checked and converted.
struct TypedValues {
    // Kept as text so that the convert functions can quote a bad value in their own messages. An
    // empty string may mean either "not given" or "given empty"; app.count tells which.
    std::string keys, clock, maxMs, heap, scaling, volume, start;
    // Held apart from options.scanlines so that giving both flags can be noticed, and so that
    // "asked for none" differs from "not asked".
    bool noScanlines = false;
    std::vector<std::string> snaps;
};

// The app keeps references to the fields of options and typed and writes to them during the parse,
// so both must live at least as long as the app is used for parsing.
void declareOptions(CLI::App& app, Options& options, TypedValues& typed) {
    app.set_version_flag("--version", std::string("loader ") + LOADER_VERSION);
    app.add_flag("--headless", options.headless, "No window, no sound device, virtual time");
    app.add_option("--keys", typed.keys, "Scripted keys: MS:KEY,MS:KEY,...")->type_name("SCRIPT");
    app.add_option("--clock", typed.clock, "Time of day at start-up, for Randomize")->type_name("HH:MM:SS.CC");
    app.add_option("--trace", options.tracePath, "Write the event trace to FILE (- for standard output)")->type_name("FILE");
    app.add_option("--wav", options.wavPath, "Write the OPL2 output as a WAV file")->type_name("FILE");
    app.add_option("--dro", options.droPath, "Write the OPL2 writes as a DOSBox Raw OPL v2.0 capture")
        ->type_name("FILE");
    // CLI11 lets a vector option take several words in a row, but checkWords refuses the second
    // one as a stray word. Each snapshot therefore needs a --snap of its own, and the vector keeps
    // them in the order typed.
    app.add_option("--snap", typed.snaps, "At MS, write what the display shows (.png or .bin)")->type_name("MS:FILE");
    app.add_option("--max-ms", typed.maxMs, "Stop at the first Delay at or after N ms")->type_name("N");
    app.add_option("--start", typed.start,
                   "Begin showing, sounding and capturing at a scene (warning, snake, pong, gameover, orbit, credits, "
                   "breakout) or at MS; the run before it goes by unseen, with Enter at the warning and Space in the "
                   "orbit's last stage where the script gives no key")
        ->type_name("WHERE");
    app.add_flag("--scenes", options.listScenes, "Print each scene's name and the ms it starts at, for --keys and --clock, and exit");
    app.add_option("--heap-bytes", typed.heap, "Memory DOS leaves free for the program's heap")->type_name("N");
    app.add_option("--scaling", typed.scaling, "How the window enlarges the picture: sharp (default), nearest or smooth")
        ->type_name("MODE");
    app.add_flag("--fullscreen", options.fullscreen, "Start in full screen (Alt+Enter or F11 switches)");
    app.add_flag("--scanlines", options.scanlines, "Dark gaps between the VGA's 400 lines, as on its monitor");
    app.add_flag("--no-scanlines", typed.noScanlines, "No gaps between the lines (the default, unless preferred)");
    app.add_option("--record", options.recordPath, "Record the show as a video with its sound: .mp4 or .mkv, 960x720, 70 fps")
        ->type_name("FILE");
    app.add_flag("--mute", options.mute, "Start with the sound muted (Ctrl+F8 switches)");
    app.add_option("--volume", typed.volume, "Sound volume in percent, 0 to 100 (default 100)")->type_name("N");
    app.add_flag("--stats", options.stats, "At the end, print on stderr how the window presented the pictures");
    app.add_flag("--no-config", options.noConfig, "Neither read the preferences nor read or write the window's state");
    app.footer(std::string(kKeysHelp) + "\n\nKey names for --keys: " + rt::kKeyNamesHelp + ".\n\n" + kSettingsHelp + "\n\n" +
               kFilesHelp + "\n\n" + kExitCodesHelp);
}

// How many single-letter edits turn a into b.
std::size_t editDistance(const std::string& a, const std::string& b) {
    // One row stands in for the whole table: after round i, row[j] is the distance from the first
    // i letters of a to the first j of b. Before the first round a is empty, so reaching j letters
    // takes j insertions. Swapped letters cost two edits: "mtue" is 2 away from "mute".
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            // The three candidates are dropping a letter of a, adding a letter of b, and replacing
            // one, which is free where the letters agree. row[j] still holds the previous round's
            // value here, while row[j - 1] is already this round's.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            // The value just overwritten is the next column's diagonal, which is why it was saved
            // in above.
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The long option a single letter after one dash means: -v and -V the version, as elsewhere;
// else the one option that starts with that letter, if only one does.
std::string longFor(const CLI::App& app, char letter) {
    // Decided before the search, so that the version answers to v whichever other options start
    // with that letter, --volume among them. For the rest an empty result means no match or more
    // than one: w gives "wav", while s fits several names and gives nothing.
    if (letter == 'v' || letter == 'V') return "version";
    std::string only;
    for (const CLI::Option* option : app.get_options()) {
        for (const std::string& name : option->get_lnames()) {
            if (name[0] != letter) continue;
            if (!only.empty()) return "";
            only = name;
        }
    }
    return only;
}

// " (did you mean --scanlines?)" for a near miss of one of the options, else nothing.
std::string didYouMean(const CLI::App& app, const std::string& typed) {
    if (typed.size() == 2 && typed[0] == '-' && typed[1] != '-') {
        const std::string name = longFor(app, typed[1]);
        return name.empty() ? std::string() : " (did you mean --" + name + "?)";
    }
    std::string word = typed;
    while (!word.empty() && word.front() == '-') word.erase(word.begin());
    std::string best;
    // Starting at 3 lets only distances up to 2 count. A word of dashes alone becomes empty and is
    // 3 away even from the shortest names, "wav" and "dro", so it gets no suggestion.
    std::size_t bestDistance = 3;
    for (const CLI::Option* option : app.get_options()) {
        for (const std::string& name : option->get_lnames()) {
            // An abbreviation of three letters or more counts as one edit however much is missing:
            // "head" is four letters short of "headless" but still finds it.
            const bool prefix = word.size() >= 3 && name.rfind(word, 0) == 0;
            const std::size_t distance = prefix ? 1 : editDistance(word, name);
            // Strictly less, so the option declared first wins a tie: "--sca" begins both scaling
            // and scanlines, and suggests --scaling.
            if (distance < bestDistance) {
                bestDistance = distance;
                best = name;
            }
        }
    }
    return best.empty() ? std::string() : " (did you mean --" + best + "?)";
}

// The one single-dash form checkWords looks up among the options; any other goes straight to the
// unknown option message with its hint.
constexpr const char* kShortHelp = "-h";

// What a word that is no option most likely meant, after the option that took a value before it:
// a second key script entry or snapshot given as a word of its own.
std::string strayHint(const std::string& lastValued, const std::string& word) {
    const auto colon = word.find(':');
    // True for a word with a whole number before its first colon, such as "500:esc". What follows
    // the colon is not checked, since this only picks a hint.
    const bool timed = colon != std::string::npos && colon > 0 && parseCount(word.substr(0, colon)).has_value();
    // The space after the name matches only when a value was recorded with it. After "--keys
    // 0:enter 500:esc" the hint shows the joined script, "--keys 0:enter,500:esc".
    if (timed && lastValued.rfind("--keys ", 0) == 0) {
        return "; the key script's entries are separated by commas: " + lastValued + "," + word;
    }
    if (timed && lastValued.rfind("--snap ", 0) == 0) return "; each snapshot takes a --snap of its own: --snap " + word;
    return " (options start with --; see loader --help)";
}

// Every word of the command line in our own wording before the parser sees it: an unknown
// option with its near miss, a value given to a flag, an option given twice, a stray word.
bool checkWords(const CLI::App& app, int argc, const char* const* argv, std::string& message) {
    std::vector<std::string> seen;
    std::string lastValued;  // the last option that took a value, with it: "--keys 0:enter"
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        // A lone "-" counts as a stray word here. As the value of --trace it does not get this
        // far, because the option before it has already taken it.
        if (word.size() < 2 || word[0] != '-') {
            message = "'" + word + "' is not an option" + strayHint(lastValued, word);
            return false;
        }
        const auto equals = word.find('=');
        // Without an equals sign, equals is npos and substr returns the whole word.
        const std::string name = word.substr(0, equals);
        const bool known = name.rfind("--", 0) == 0 || name == kShortHelp;
        const CLI::Option* option = known ? app.get_option_no_throw(name) : nullptr;
        if (option == nullptr) {
            const std::string hint = didYouMean(app, name);
            message = "unknown option " + name + (hint.empty() ? " (see loader --help)" : hint);
            return false;
        }
        const bool flag = option->get_items_expected_max() == 0;
        if (flag && equals != std::string::npos) {
            message = name + " takes no value";
            return false;
        }
        // Only --snap may come more than once. The names are compared without their values, so
        // "--volume=10 --volume 20" is caught as well.
        if (name != "--snap" && std::find(seen.begin(), seen.end(), name) != seen.end()) {
            message = name + " is given twice";
            return false;
        }
        seen.push_back(name);
        // Covers an option that ends the command line. One left without its value further forward
        // is found by missingValue, once the parser has taken the next option for the value.
        if (!flag && equals == std::string::npos && i + 1 == argc) {
            message = name + ": the value is missing";
            return false;
        }
        // The value follows, unless it was left out (the next word is an option: said below).
        lastValued = flag ? std::string() : name + (equals == std::string::npos ? "" : " " + word.substr(equals + 1));
        // Takes the value along and steps past it, or the next round would report it as a stray
        // word. A value with a single dash is accepted; a word starting with two is left for the
        // next round to check as an option.
        if (!flag && equals == std::string::npos && i + 1 < argc && std::string(argv[i + 1]).rfind("--", 0) != 0) {
            lastValued += std::string(" ") + argv[++i];
        }
    }
    return true;
}

// Help and version on stdout: Done, or OutputFailed when they could not be written (a full disk).
ParseOutcome printed(const std::string& text, std::string& message) {
    // The flush matters: a failed write may show in the stream's state only when the buffer goes
    // out, and the test that follows would otherwise miss it.
    std::cout << text << std::flush;
    if (std::cout) return ParseOutcome::Done;
    message = std::string("cannot write to the standard output: ") + std::strerror(errno);
    return ParseOutcome::OutputFailed;
}

// Help and version end here with Done; a word the parser does not take is a usage error.
std::optional<ParseOutcome> readCommandLine(CLI::App& app, int argc, const char* const* argv, std::string& message) {
    if (!checkWords(app, argc, argv, message)) return ParseOutcome::UsageError;
    try {
        // The parser reports help and version by throwing too, with types derived from ParseError,
        // so their handlers must stand before the one for ParseError or they would end as usage
        // errors.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        return printed(app.help(), message);
    } catch (const CLI::CallForVersion&) {
        return printed(std::string("loader ") + LOADER_VERSION + "\n", message);
    } catch (const CLI::ParseError& e) {
        // What is left for the parser to find is an option whose value was left out.
        if (!missingValue(app, message)) message = std::string("the command line is not understood: ") + e.what();
        return ParseOutcome::UsageError;
    }
    // Needed after a good parse as well: "--wav --mute" can parse without an error and leave
    // "--mute" as the name of the WAV file.
    if (missingValue(app, message)) return ParseOutcome::UsageError;
    return std::nullopt;
}

std::optional<rt::SnapshotRequest> parseSnapshot(const std::string& snap, std::string& message) {
    // The first colon splits the text, so the file name may hold more of them: "500:a:b.png" is
    // time 500 and file "a:b.png".
    const auto colon = snap.find(':');
    const auto timeMs = colon == std::string::npos ? std::nullopt : parseCount(snap.substr(0, colon));
    // Without a colon timeMs is empty and the test stops there, before colon + 1 would wrap round
    // from npos to 0. "500:" fails on the second half, as no file name follows.
    if (!timeMs || colon + 1 >= snap.size()) {
        message = "--snap: '" + snap + "' is not MS:FILE";
        return std::nullopt;
    }
    if (*timeMs > rt::kLatestScriptMs) {
        message = "--snap: '" + snap + "' has a time past " + std::to_string(rt::kLatestScriptMs) + " ms (115 days)";
        return std::nullopt;
    }
    rt::SnapshotRequest request;
    request.timeMs = *timeMs;
    request.path = snap.substr(colon + 1);
    if (endsWith(request.path, ".png")) {
        request.kind = rt::SnapshotKind::Png;
    } else if (endsWith(request.path, ".bin")) {
        request.kind = rt::SnapshotKind::Raw;
    } else {
        message = "--snap: '" + request.path + "' must end in .png or .bin";
        return std::nullopt;
    }
    return request;
}

std::optional<StartPoint> parseStartPoint(const std::string& where, std::string& message) {
    StartPoint point;
    // Names are tried before numbers, and exactly one of scene and timeMs is set in a point that
    // is returned.
    if (const auto scene = rt::sceneNamed(where)) {
        point.scene = scene;
        return point;
    }
    const auto timeMs = parseCount(where);
    if (!timeMs) {
        std::string names;
        // The names come from the runtime's own table, so the message follows any change to it.
        for (const std::string_view name : rt::kSceneNames) {
            if (!names.empty()) names += ", ";
            names += name;
        }
        message = "--start: '" + where + "' is neither a scene (" + names + ") nor a time in ms";
        return std::nullopt;
    }
    if (*timeMs > rt::kLatestScriptMs) {
        message = "--start: " + where + " is past " + std::to_string(rt::kLatestScriptMs) + " ms (115 days)";
        return std::nullopt;
    }
    point.timeMs = *timeMs;
    return point;
}

// What the run does and when: the key script, the clock, the end, the snapshots, the heap.
bool convertRunValues(const CLI::App& app, const TypedValues& typed, Options& options, std::string& message) {
    // count separates an option given an empty text from one not given at all; the string itself
    // is empty in both cases. The options below are asked for in the same way.
    if (app.count("--keys") != 0) {
        if (typed.keys.empty()) {
            message = "--keys: the key script is empty";
            return false;
        }
        std::string error;
        auto parsed = rt::parseKeyScript(typed.keys, error);
        if (!parsed) {
            message = "--keys: " + error;
            return false;
        }
        options.keys = std::move(*parsed);
    }
    if (app.count("--clock") != 0) {
        options.clockCentiseconds = parseClock(typed.clock);
        if (!options.clockCentiseconds) {
            message = "--clock: '" + typed.clock + "' is not HH:MM:SS.CC (HH 00-23, MM and SS 00-59, CC 00-99)";
            return false;
        }
    }
    if (app.count("--max-ms") != 0) {
        options.maxMs = parseCount(typed.maxMs);
        if (!options.maxMs) {
            message = "--max-ms: '" + typed.maxMs + "' is not a whole number of milliseconds";
            return false;
        }
        if (*options.maxMs > rt::kLatestScriptMs) {
            message = "--max-ms: " + typed.maxMs + " is past " + std::to_string(rt::kLatestScriptMs) + " ms (115 days)";
            return false;
        }
    }
    if (app.count("--heap-bytes") != 0) {
        const auto bytes = parseCount(typed.heap);
        // parseCount gives nothing both for words and for numbers past 64 bits. allDigits splits
        // them: "64k" is no whole number, while twenty nines in a row are one and go on to the
        // range message.
        if (!bytes && !allDigits(typed.heap)) {
            message = "--heap-bytes: '" + typed.heap + "' is not a whole number of bytes";
            return false;
        }
        if (!bytes || *bytes > kMostHeapBytes) {
            message = "--heap-bytes: " + typed.heap + " is out of range (0 to " + std::to_string(kMostHeapBytes) + ")";
            return false;
        }
        // The range check above keeps this cast from losing bits.
        options.heapBytes = static_cast<std::uint32_t>(*bytes);
    }
    if (app.count("--start") != 0) {
        options.start = parseStartPoint(typed.start, message);
        // parseStartPoint has already written the message.
        if (!options.start) return false;
    }
    for (const std::string& snap : typed.snaps) {
        auto request = parseSnapshot(snap, message);
        if (!request) return false;
        options.snapshots.push_back(std::move(*request));
    }
    return true;
}

// How the window shows and sounds.
bool convertWindowValues(const CLI::App& app, const TypedValues& typed, Options& options, std::string& message) {
    if (app.count("--scaling") != 0) {
        const auto mode = parseScaling(typed.scaling);
        if (!mode) {
            message = "--scaling: '" + typed.scaling + "' is not one of sharp, nearest, smooth";
            return false;
        }
        options.scaling = *mode;
        // Set apart from the value because --scaling sharp names the default and would otherwise
        // look the same as no option at all.
        options.scalingGiven = true;
    }
    if (options.scanlines && typed.noScanlines) {
        message = "--scanlines and --no-scanlines contradict each other";
        return false;
    }
    // Either flag counts as an answer. --no-scanlines leaves options.scanlines untouched and is
    // recorded only here, which tells it from silence.
    options.scanlinesGiven = options.scanlines || typed.noScanlines;
    if (app.count("--volume") != 0) {
        const auto percent = parseCount(typed.volume);
        // A word, a negative number and a number over 100 all end in the same message, so
        // allDigits is not needed as it is for the heap.
        if (!percent || *percent > kMostVolumePercent) {
            message = "--volume: '" + typed.volume + "' is not a whole number from 0 to 100";
            return false;
        }
        options.volumePercent = static_cast<int>(*percent);
    }
    return true;
}

// The output files' names, each on its own and against each other.
bool checkOutputNames(const CLI::App& app, Options& options, std::string& message) {
    // The trace is text: "-" writes it to the standard output, as tools do.
    if (options.tracePath == "-") options.tracePath = "/dev/stdout";
    // An empty name is let through here and gets its own message from the loop below, when the
    // option was given at all.
    if (!options.recordPath.empty() && !endsWith(options.recordPath, ".mp4") && !endsWith(options.recordPath, ".mkv")) {
        message = "--record: '" + options.recordPath + "' must end in .mp4 or .mkv";
        return false;
    }
    for (const auto& [name, path] : {std::pair{"--trace", &options.tracePath}, std::pair{"--wav", &options.wavPath},
                                     std::pair{"--dro", &options.droPath}, std::pair{"--record", &options.recordPath}}) {
        if (app.count(name) != 0 && path->empty()) {
            message = std::string(name) + ": the file name is empty";
            return false;
        }
    }
    if (options.listScenes) {
        // Each of these would need a run or a file of its own. Options not in the list pass,
        // --keys and --clock among them, for which the scenes' times are printed.
        for (const char* name : {"--start", "--trace", "--wav", "--dro", "--snap", "--record"}) {
            if (app.count(name) != 0) {
                message = std::string("--scenes runs nothing but the list: it takes no ") + name;
                return false;
            }
        }
    }
    // Compared after "-" has become /dev/stdout, so "--trace -" and "--dro /dev/stdout" are seen
    // as the same path.
    return !sharedOutput(options, message);
}

ParseOutcome parseArguments(int argc, const char* const* argv, Options& options, std::string& message) {
    CLI::App app{"A self-running DOS loader show on an emulated PC.", "loader"};
    TypedValues typed;
    declareOptions(app, options, typed);
    // A value here means that nothing is to run: help or version was printed, or failed to print,
    // or the words were wrong.
    if (const auto outcome = readCommandLine(app, argc, argv, message)) return *outcome;
    // The order counts: convertRunValues fills options.snapshots, which checkOutputNames compares
    // with the other outputs. The first failure skips the rest, so message keeps the text of that
    // one problem.
    if (!convertRunValues(app, typed, options, message) || !convertWindowValues(app, typed, options, message) ||
        !checkOutputNames(app, options, message)) {
        return ParseOutcome::UsageError;
    }
    return ParseOutcome::Run;
}

}  // namespace

ParseOutcome parseOptions(int argc, const char* const* argv, Options& options, std::string& message) {
    const ParseOutcome outcome = parseArguments(argc, argv, options, message);
    // Usage messages quote what was typed; the one for OutputFailed is made of fixed text and the
    // system's error text, and is passed on unchanged.
    if (outcome == ParseOutcome::UsageError) message = rt::shownName(message);  // one line on the terminal whatever bytes were typed
    return outcome;
}

}  // namespace host
