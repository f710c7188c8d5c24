// Malformed command lines: each is refused with one line that names what is wrong and
// exit code 2, before anything runs, so no capture file appears.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/CaseNames.h"
#include "support/Process.h"

using namespace testing_support;

namespace {

// One refused command line. The name ends up in the test's name through ByName, so it has to be
// unique within its list.
struct BadInput {
    const char* name;
    std::vector<std::string> args;  // "@" stands for the test's folder
    std::string named;              // what the message must name, as printed
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. PrintToString
// puts each argument in quotes and escapes it, so an empty one, a leading space or a newline shows
// in a failure.
void PrintTo(const BadInput& input, std::ostream* os) {
    *os << input.name << ":";
    for (const auto& arg : input.args) *os << " " << testing::PrintToString(arg);
}

// Every path below dir, files and folders alike. The iterator doesn't follow symlinks to folders
// by default, so the test's "same", which points back at its own folder, is listed once and not
// entered again and again.
std::set<std::string> filesIn(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) names.insert(entry.path().string());
    return names;
}

std::string replaceFolder(std::string arg, const std::string& dir) {
    // The search resumes behind the inserted folder, so an "@" in the folder's own path is not
    // replaced in turn, which would never end.
    for (std::size_t at = arg.find('@'); at != std::string::npos; at = arg.find('@', at + dir.size())) {
        arg.replace(at, 1, dir);
    }
    return arg;
}

class RefusedCommandLine : public testing::TestWithParam<BadInput> {};

// Builds a command line that would be fine but for the case's arguments, runs the loader on it and
// checks the exit code, both output streams and the folder.
TEST_P(RefusedCommandLine, OneLineNamingItExitTwoNothingWritten) {
    TempDir dir;
    std::filesystem::create_directory(dir.path("sub"));
    // "same" leads back to the folder itself, so "@/same/a.out" and "@/a.out" are one file under
    // two spellings. The cases with a symlink need it, as those with "@/sub/../" need "sub".
    std::filesystem::create_directory_symlink(".", dir.path("same"));
    // Taken after "sub" and "same" are made, so that only what the loader adds or removes makes a
    // difference.
    const auto before = filesIn(dir.dir());

    bool namesTrace = false;
    // Each run asks for a snapshot, so there is a capture file that must not appear. Some cases
    // count on this one: TraceAndSnapOneFile and ASnapNamingTheFirstSnapsFile name s.png again to
    // clash with it.
    std::vector<std::string> args{"--headless", "--snap", "0:" + dir.path("s.png")};
    // Matching the start of the argument finds "--trace=file" as well as "--trace".
    for (const auto& arg : GetParam().args) namesTrace = namesTrace || arg.rfind("--trace", 0) == 0;
    // A second --trace could be refused for being given twice, as --max-ms is in MaxMsTwice, and
    // hide the fault the case is about. So this one is added only when the case has none.
    if (!namesTrace) args.insert(args.end(), {"--trace", dir.path("t.txt")});
    // The case's arguments come last, so an option without its value, as in MaxMsWithoutValue,
    // really ends the command line and can't take a following argument as its value.
    for (const auto& arg : GetParam().args) args.push_back(replaceFolder(arg, dir.dir()));

    const auto run = runLoader(args);
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_EQ(run.out, "");
    std::vector<std::string> lines;
    // Splits stderr into lines. A final newline starts no further line, but an empty line in
    // between counts: "a\n" gives one line, "a\n\n" two, and "a" without a newline still one.
    for (std::size_t start = 0; start < run.err.size();) {
        const auto end = run.err.find('\n', start);
        lines.push_back(run.err.substr(start, end == std::string::npos ? std::string::npos : end - start));
        start = end == std::string::npos ? run.err.size() : end + 1;
    }
    // Stops the test here when nothing was printed, since the checks below read lines[0].
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].rfind("loader: ", 0), 0u) << lines[0];
    // The expected text goes through the same replacement as the arguments, so "@/no/such/t.txt"
    // is looked for with the real folder in front.
    EXPECT_NE(lines[0].find(replaceFolder(GetParam().named, dir.dir())), std::string::npos) << lines[0];
    EXPECT_EQ(lines.size(), 1u) << run.err;
    // Compares paths only, not contents: no capture and no temporary may be left, and "sub" and
    // "same" must still be there.
    EXPECT_EQ(filesIn(dir.dir()), before);
}

// Expected texts in quotes, such as "'-1'", pin the whole value as the message shows it. The heap
// size must fit 32 bits, so 4294967296, one past 4294967295, is refused; 18446744073709551616 is
// one past 64 bits and must not wrap round to 0. A snapshot at 18446744073709552 ms would be
// 18446744073709552000 us, more than the 18446744073709551615 that 64 bits hold.
const BadInput kBadOptions[] = {
    {"UnknownOption", {"--frobnicate"}, "--frobnicate"},
    {"StrayArgument", {"stray"}, "stray"},
    {"MaxMsWithoutValue", {"--max-ms"}, "--max-ms"},
    {"TraceTakesAnOptionAsItsFile", {"--trace", "--max-ms", "5"}, "--trace"},
    {"KeysTakeAnOptionAsTheirScript", {"--keys", "--clock", "00:00:00.00"}, "--keys"},
    {"HeadlessWithAValue", {"--headless=maybe"}, "--headless"},
    {"MaxMsTwice", {"--max-ms", "5", "--max-ms", "6"}, "--max-ms"},
    {"KeysTwice", {"--keys", "0:a", "--keys", "1:b"}, "--keys"},
    {"HeapBytesTooLarge", {"--heap-bytes", "5000000000"}, "5000000000"},
    {"HeapBytesNegative", {"--heap-bytes", "-1"}, "'-1'"},
    {"HeapBytesOnePastThirtyTwoBits", {"--heap-bytes", "4294967296"}, "4294967296 is out of range (0 to 4294967295)"},
    {"HeapBytesPastSixtyFourBits", {"--heap-bytes", "18446744073709551616"}, "is out of range (0 to 4294967295)"},
    {"HeapBytesNotANumber", {"--heap-bytes", "lots"}, "'lots' is not a whole number of bytes"},
    {"TraceEmpty", {"--trace", ""}, "--trace"},
    {"WavEmpty", {"--wav", ""}, "--wav"},
    {"DroEmpty", {"--dro", ""}, "--dro"},
    {"KeysEmpty", {"--keys", ""}, "--keys"},
    {"FlagGivenAValue", {"--fullscreen=no"}, "--fullscreen takes no value"},
    {"NearMissOfAnOption", {"--scanline"}, "did you mean --scanlines?"},
    {"ShortVersion", {"-v"}, "unknown option -v (did you mean --version?)"},
    {"ShortVersionInCapitals", {"-V"}, "did you mean --version?"},
    {"ShortForTheOnlyOptionOfItsLetter", {"-k"}, "did you mean --keys?"},
    {"ShortForSeveralOptions", {"-s"}, "unknown option -s (see loader --help)"},
    {"KeyScriptEntriesAsWords", {"--keys", "0:enter", "33000:space"},
     "'33000:space' is not an option; the key script's entries are separated by commas: --keys 0:enter,33000:space"},
    {"KeyScriptEntriesAsWordsAfterEquals", {"--keys=0:enter,5:a", "33000:space"}, "--keys 0:enter,5:a,33000:space"},
    {"SnapshotsAsWords", {"--snap", "5:@/a.png", "6:@/b.png"}, "each snapshot takes a --snap of its own: --snap 6:@/b.png"},
    {"TraceToStandardOutputTwice", {"--trace", "-", "--wav", "/dev/stdout"}, "--trace and --wav both write /dev/stdout"},
    {"SameFileThroughASymlink", {"--trace", "@/a.out", "--wav", "@/same/a.out"}, "--trace and --wav both write"},
    {"TraceIsTheFolder", {"--trace", "@"}, "@"},
    {"TraceIsASubfolder", {"--trace", "@/sub"}, "@/sub"},
    {"TraceInAMissingFolder", {"--trace", "@/no/such/t.txt"}, "@/no/such/t.txt"},
    {"NewlineInAPathStaysOneLine", {"--trace", "@/no/su\nch/t.txt"}, "@/no/su\\x0ach/t.txt"},
    {"SnapWithoutFile", {"--snap", "100"}, "'100'"},
    {"SnapWithAnEmptyFile", {"--snap", "100:"}, "'100:'"},
    {"SnapWithoutTime", {"--snap", ":x.png"}, "':x.png'"},
    {"SnapAtANegativeTime", {"--snap", "-5:x.png"}, "'-5:x.png'"},
    {"SnapAsGif", {"--snap", "100:x.gif"}, "x.gif"},
    {"SnapExtensionInCapitals", {"--snap", "100:x.PNG"}, "x.PNG"},
    {"SnapTimePastTheClock", {"--snap", "18446744073709552:x.png"}, "18446744073709552:x.png"},
    {"SnapInAMissingFolder", {"--snap", "100:@/no/such/x.png"}, "@/no/such/x.png"},
    {"RecordAsAvi", {"--record", "@/v.avi"}, "@/v.avi"},
    {"RecordInAMissingFolder", {"--record", "@/no/such/v.mkv"}, "@/no/such/v.mkv"},
    {"RecordTakesAnOptionAsItsFile", {"--record", "--max-ms", "5"}, "--record"},
    {"ScalingUnknown", {"--scaling", "blurry"}, "'blurry'"},
    {"VolumePast100", {"--volume", "101"}, "'101'"},
    {"VolumeNegative", {"--volume", "-1"}, "'-1'"},
    {"VolumeNotANumber", {"--volume", "loud"}, "'loud'"},
    {"TraceAndWavOneFile", {"--trace", "@/x", "--wav", "@/x"}, "--trace and --wav both write @/x"},
    {"WavAndDroOneFileByAnotherPath", {"--wav", "@/x.wav", "--dro", "@/sub/../x.wav"}, "--wav and --dro both write"},
    {"DroAndRecordOneFileByAnotherPath", {"--dro", "@/v.mkv", "--record", "@/./v.mkv"}, "--dro and --record both write"},
    {"TraceAndSnapOneFile", {"--trace", "@/s.png"}, "--trace and --snap both write"},
    {"TwoSnapsOneFileByAnotherPath", {"--snap", "500:@/same.bin", "--snap", "25000:@/./same.bin"}, "--snap and --snap both write"},
    {"TwoSnapsOneFileThroughASymlink", {"--snap", "500:@/s.bin", "--snap", "900:@/same/s.bin"}, "--snap and --snap both write"},
    {"ASnapNamingTheFirstSnapsFile", {"--snap", "700:@/s.png"}, "--snap and --snap both write @/s.png"},
};
// ByName makes the last part of each test's name, as in
// Options/RefusedCommandLine.OneLineNamingItExitTwoNothingWritten/StrayArgument, which is what a
// test filter has to match.
INSTANTIATE_TEST_SUITE_P(Options, RefusedCommandLine, testing::ValuesIn(kBadOptions), ByName());

// Times are plain decimal digits, with no sign, space, exponent or hexadecimal. The latest time
// lies well below where the clock would overflow: 18446744073709551 ms is 18446744073709551000 us
// and still fits 64 bits, yet it is refused as a key's time.
const BadInput kBadNumbers[] = {
    {"Negative", {"--max-ms", "-1"}, "'-1'"},
    {"Letters", {"--max-ms", "abc"}, "'abc'"},
    {"Exponent", {"--max-ms", "1e3"}, "'1e3'"},
    {"Hexadecimal", {"--max-ms", "0x10"}, "'0x10'"},
    {"PlusSign", {"--max-ms", "+5"}, "'+5'"},
    {"LeadingSpace", {"--max-ms", " 5"}, "' 5'"},
    {"Empty", {"--max-ms", ""}, "--max-ms"},
    {"PastSixtyFourBits", {"--max-ms", "18446744073709551616"}, "18446744073709551616"},
    {"PastTheLatestTime", {"--max-ms", "10000000001"}, "10000000001"},
    {"SnapPastTheLatestTime", {"--snap", "10000000001:x.png"}, "10000000001"},
    {"KeyPastTheLatestTime", {"--keys", "18446744073709551:enter"}, "18446744073709551"},
};
// The prefix keeps the lists apart: PlusSign, LeadingSpace and Empty are names in the clock list
// too.
INSTANTIATE_TEST_SUITE_P(MaxMs, RefusedCommandLine, testing::ValuesIn(kBadNumbers), ByName());

// The form is HH:MM:SS.hh with exactly two digits in each field. Hour 24, minute 60 and second 60
// are each the first value past their range. A newline at the end is not trimmed but refused, and
// printed as \x0a so that the message stays on one line.
const BadInput kBadClocks[] = {
    {"Hour24", {"--clock", "24:00:00.00"}, "'24:00:00.00'"},
    {"Minute60", {"--clock", "23:60:00.00"}, "'23:60:00.00'"},
    {"Second60", {"--clock", "23:59:60.00"}, "'23:59:60.00'"},
    {"OneDigitHour", {"--clock", "1:00:00.00"}, "'1:00:00.00'"},
    {"NoHundredths", {"--clock", "12:00:00"}, "'12:00:00'"},
    {"ThreeDigitHundredths", {"--clock", "12:00:00.000"}, "'12:00:00.000'"},
    {"DashesForColons", {"--clock", "12-00-00.00"}, "'12-00-00.00'"},
    {"LetterInHundredths", {"--clock", "12:00:00.0a"}, "'12:00:00.0a'"},
    {"PlusSign", {"--clock", "+1:00:00.00"}, "'+1:00:00.00'"},
    {"LeadingSpace", {"--clock", " 1:00:00.00"}, "' 1:00:00.00'"},
    {"Empty", {"--clock", ""}, "--clock"},
    {"TrailingNewline", {"--clock", "12:00:00.00\n"}, "'12:00:00.00\\x0a'"},
};
INSTANTIATE_TEST_SUITE_P(Clock, RefusedCommandLine, testing::ValuesIn(kBadClocks), ByName());

// Entries are time:key, parted by commas alone, so "0:a\n1:b" is one bad entry and not two good
// ones. The message quotes the entry at fault, not the whole script: "0:a,10:b,9:c" must name
// '9:c', whose time is before the 10 ahead of it. Control characters are printed as escapes, while
// the two bytes of the non-ASCII letter come out unchanged.
const BadInput kBadKeyScripts[] = {
    {"TrailingComma", {"--keys", "0:a,"}, "empty item"},
    {"LeadingComma", {"--keys", ",0:a"}, "empty item"},
    {"DoubleComma", {"--keys", "0:a,,1:b"}, "empty item"},
    {"NoTime", {"--keys", "a"}, "'a'"},
    {"EmptyTime", {"--keys", ":a"}, "':a'"},
    {"NoKey", {"--keys", "0:"}, "'0:'"},
    {"UnknownNameListsTheNames", {"--keys", "0:escape"}, "esc, enter, space"},
    {"F0", {"--keys", "0:f0"}, "'0:f0'"},
    {"F11", {"--keys", "0:f11"}, "'0:f11'"},
    {"F01", {"--keys", "0:f01"}, "'0:f01'"},
    {"NameWithASpace", {"--keys", "0:space bar"}, "'0:space bar'"},
    {"SpaceAsKey", {"--keys", "0: "}, "'0: '"},
    {"TwoLetters", {"--keys", "0:ab"}, "'0:ab'"},
    {"Delete", {"--keys", "0:\x7f"}, "'0:\\x7f'"},
    {"NonAscii", {"--keys", "0:\xc3\xa9"}, "'0:\xc3\xa9'"},
    {"NewlineForComma", {"--keys", "0:a\n1:b"}, "'0:a\\x0a1:b'"},
    {"TwoColons", {"--keys", "0:a:b"}, "'0:a:b'"},
    {"NegativeTime", {"--keys", "-1:a"}, "'-1:a'"},
    {"FractionalTime", {"--keys", "1.5:a"}, "'1.5:a'"},
    {"LeadingSpace", {"--keys", " 1:a"}, "' 1:a'"},
    {"TimeGoesBack", {"--keys", "5:a,4:b"}, "'4:b'"},
    {"TimeGoesBackLater", {"--keys", "0:a,10:b,9:c"}, "'9:c'"},
    {"TimePastSixtyFourBits", {"--keys", "99999999999999999999:a"}, "'99999999999999999999:a'"},
    {"TimePastTheClock", {"--keys", "18446744073709552:a"}, "'18446744073709552:a'"},
};
INSTANTIATE_TEST_SUITE_P(KeyScript, RefusedCommandLine, testing::ValuesIn(kBadKeyScripts), ByName());

}  // namespace

// --start takes a scene's name or a time in milliseconds. ScenesWithACapture has nothing wrong in
// its own argument: it is refused because of the --snap and --trace that the test puts in front.
const BadInput kBadStarts[] = {
    {"StartSceneInCapitals", {"--start", "Breakout"}, "'Breakout'"},
    {"StartUnknownScene", {"--start", "intro"}, "'intro'"},
    {"StartNegativeTime", {"--start", "-5"}, "'-5'"},
    {"StartTimeWithUnit", {"--start", "12ms"}, "'12ms'"},
    {"StartEmpty", {"--start", ""}, "''"},
    {"StartPastTheClock", {"--start", "10000000001"}, "10000000001"},
    {"ScenesWithACapture", {"--scenes"}, "--scenes runs nothing but the list"},
};
INSTANTIATE_TEST_SUITE_P(Start, RefusedCommandLine, testing::ValuesIn(kBadStarts), ByName());

// A start point the run never gets to: the message says where and how the run ends.
const BadInput kUnreachableStarts[] = {
    {"EscAtTheWarning", {"--keys", "0:esc", "--start", "snake"}, "never gets there: it ends at 0 ms (the show's end)"},
    {"BreakAtTheWarning", {"--keys", "0:break", "--start", "pong"}, "it ends at 0 ms (exit code 255)"},
    {"MaxMsBeforeTheScene", {"--max-ms", "20000", "--start", "orbit"}, "it ends at 20755 ms (--max-ms)"},
    {"HeapTooSmallForTheGraphics", {"--heap-bytes", "1000", "--start", "pong"}, "it ends at 0 ms (exit code 203)"},
    {"KeyEndsTheBreakoutFirst", {"--keys", "0:enter,33000:space,40000:a", "--start", "50000"}, "it ends at 40014 ms (the show's end)"},
    {"PastTheQuietEnd", {"--keys", "0:enter", "--start", "100000"}, "it ends at 92184 ms (no key left)"},
    {"PastTheQuietEndOfAnEmptyScript", {"--start", "10000000000"}, "(no key left)"},
};
// These options are well formed, so the refusal depends on how the run would go. In
// KeyEndsTheBreakoutFirst the key at 40000 ms ends the show at 40014 ms, before the 50000 asked
// for. The last case starts at 10000000000, one below the value kBadStarts has refused as a
// number, so it is the run's end that counts. The times in the messages follow from the show's own
// timing and change with it.
INSTANTIATE_TEST_SUITE_P(Unreachable, RefusedCommandLine, testing::ValuesIn(kUnreachableStarts), ByName());
