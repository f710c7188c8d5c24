// Malformed command lines: each is refused with one line that names what is wrong and
// exit code 2, before anything runs, so no capture file appears.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/Process.h"

using namespace testing_support;

namespace {

struct BadInput {
    std::vector<std::string> args;  // "@" stands for the test's folder
    std::string named;              // what the message must name, as printed
};

void PrintTo(const BadInput& input, std::ostream* os) {
    for (const auto& arg : input.args) *os << "[" << arg << "] ";
}

std::set<std::string> filesIn(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) names.insert(entry.path().string());
    return names;
}

std::string replaceFolder(std::string arg, const std::string& dir) {
    for (std::size_t at = arg.find('@'); at != std::string::npos; at = arg.find('@', at + dir.size())) {
        arg.replace(at, 1, dir);
    }
    return arg;
}

class RefusedCommandLine : public testing::TestWithParam<BadInput> {};

TEST_P(RefusedCommandLine, OneLineNamingItExitTwoNothingWritten) {
    TempDir dir;
    std::filesystem::create_directory(dir.path("sub"));
    const auto before = filesIn(dir.dir());

    bool namesTrace = false;
    std::vector<std::string> args{"--headless", "--snap", "0:" + dir.path("s.png")};
    for (const auto& arg : GetParam().args) namesTrace = namesTrace || arg.rfind("--trace", 0) == 0;
    if (!namesTrace) args.insert(args.end(), {"--trace", dir.path("t.txt")});
    for (const auto& arg : GetParam().args) args.push_back(replaceFolder(arg, dir.dir()));

    const auto run = runLoader(args);
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_EQ(run.out, "");
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < run.err.size();) {
        const auto end = run.err.find('\n', start);
        lines.push_back(run.err.substr(start, end == std::string::npos ? std::string::npos : end - start));
        start = end == std::string::npos ? run.err.size() : end + 1;
    }
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].rfind("loader: ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(replaceFolder(GetParam().named, dir.dir())), std::string::npos) << lines[0];
    // At most a pointer to the help follows the message.
    EXPECT_LE(lines.size(), 2u) << run.err;
    if (lines.size() == 2) {
        EXPECT_NE(lines[1].find("--help"), std::string::npos) << lines[1];
    }
    EXPECT_EQ(filesIn(dir.dir()), before);
}

const BadInput kBadOptions[] = {
    {{"--frobnicate"}, "--frobnicate"},
    {{"stray"}, "stray"},
    {{"--max-ms"}, "--max-ms"},
    {{"--trace", "--max-ms", "5"}, "--trace"},
    {{"--keys", "--clock", "00:00:00.00"}, "--keys"},
    {{"--headless=maybe"}, "--headless"},
    {{"--max-ms", "5", "--max-ms", "6"}, "--max-ms"},
    {{"--keys", "0:a", "--keys", "1:b"}, "--keys"},
    {{"--heap-bytes", "5000000000"}, "5000000000"},
    {{"--heap-bytes", "-1"}, "'-1'"},
    {{"--trace", ""}, "--trace"},
    {{"--wav", ""}, "--wav"},
    {{"--dro", ""}, "--dro"},
    {{"--trace", "@"}, "@"},
    {{"--trace", "@/sub"}, "@/sub"},
    {{"--trace", "@/no/such/t.txt"}, "@/no/such/t.txt"},
    {{"--snap", "100"}, "'100'"},
    {{"--snap", "100:"}, "'100:'"},
    {{"--snap", ":x.png"}, "':x.png'"},
    {{"--snap", "-5:x.png"}, "'-5:x.png'"},
    {{"--snap", "100:x.gif"}, "x.gif"},
    {{"--snap", "100:x.PNG"}, "x.PNG"},
    {{"--snap", "18446744073709552:x.png"}, "18446744073709552:x.png"},
    {{"--snap", "100:@/no/such/x.png"}, "@/no/such/x.png"},
    {{"--record", "@/v.avi"}, "@/v.avi"},
    {{"--record", "@/no/such/v.mkv"}, "@/no/such/v.mkv"},
    {{"--record", "--max-ms", "5"}, "--record"},
    {{"--scaling", "blurry"}, "'blurry'"},
    {{"--volume", "101"}, "'101'"},
    {{"--volume", "-1"}, "'-1'"},
    {{"--volume", "loud"}, "'loud'"},
    {{"--trace", "@/x", "--wav", "@/x"}, "--trace and --wav both write @/x"},
    {{"--wav", "@/x.wav", "--dro", "@/sub/../x.wav"}, "--wav and --dro both write"},
    {{"--dro", "@/v.mkv", "--record", "@/./v.mkv"}, "--dro and --record both write"},
    {{"--trace", "@/s.png"}, "--trace and --snap both write"},
};
INSTANTIATE_TEST_SUITE_P(Options, RefusedCommandLine, testing::ValuesIn(kBadOptions));

const BadInput kBadNumbers[] = {
    {{"--max-ms", "-1"}, "'-1'"},
    {{"--max-ms", "abc"}, "'abc'"},
    {{"--max-ms", "1e3"}, "'1e3'"},
    {{"--max-ms", "0x10"}, "'0x10'"},
    {{"--max-ms", "+5"}, "'+5'"},
    {{"--max-ms", " 5"}, "' 5'"},
    {{"--max-ms", ""}, "--max-ms"},
    {{"--max-ms", "18446744073709551616"}, "18446744073709551616"},
};
INSTANTIATE_TEST_SUITE_P(MaxMs, RefusedCommandLine, testing::ValuesIn(kBadNumbers));

const BadInput kBadClocks[] = {
    {{"--clock", "24:00:00.00"}, "'24:00:00.00'"}, {{"--clock", "23:60:00.00"}, "'23:60:00.00'"},
    {{"--clock", "23:59:60.00"}, "'23:59:60.00'"}, {{"--clock", "1:00:00.00"}, "'1:00:00.00'"},
    {{"--clock", "12:00:00"}, "'12:00:00'"},       {{"--clock", "12:00:00.000"}, "'12:00:00.000'"},
    {{"--clock", "12-00-00.00"}, "'12-00-00.00'"}, {{"--clock", "12:00:00.0a"}, "'12:00:00.0a'"},
    {{"--clock", "+1:00:00.00"}, "'+1:00:00.00'"}, {{"--clock", " 1:00:00.00"}, "' 1:00:00.00'"},
    {{"--clock", ""}, "--clock"},                  {{"--clock", "12:00:00.00\n"}, "'12:00:00.00\\x0a'"},
};
INSTANTIATE_TEST_SUITE_P(Clock, RefusedCommandLine, testing::ValuesIn(kBadClocks));

const BadInput kBadKeyScripts[] = {
    {{"--keys", "0:a,"}, "empty item"},
    {{"--keys", ",0:a"}, "empty item"},
    {{"--keys", "0:a,,1:b"}, "empty item"},
    {{"--keys", "a"}, "'a'"},
    {{"--keys", ":a"}, "':a'"},
    {{"--keys", "0:"}, "'0:'"},
    {{"--keys", "0:ESC"}, "'0:ESC'"},
    {{"--keys", "0:Esc"}, "'0:Esc'"},
    {{"--keys", "0:f0"}, "'0:f0'"},
    {{"--keys", "0:f11"}, "'0:f11'"},
    {{"--keys", "0:f01"}, "'0:f01'"},
    {{"--keys", "0:space bar"}, "'0:space bar'"},
    {{"--keys", "0: "}, "'0: '"},
    {{"--keys", "0:ab"}, "'0:ab'"},
    {{"--keys", "0:\x7f"}, "'0:\\x7f'"},
    {{"--keys", "0:\xc3\xa9"}, "'0:\xc3\xa9'"},
    {{"--keys", "0:a\n1:b"}, "'0:a\\x0a1:b'"},
    {{"--keys", "0:a:b"}, "'0:a:b'"},
    {{"--keys", "-1:a"}, "'-1:a'"},
    {{"--keys", "1.5:a"}, "'1.5:a'"},
    {{"--keys", " 1:a"}, "' 1:a'"},
    {{"--keys", "5:a,4:b"}, "'4:b'"},
    {{"--keys", "0:a,10:b,9:c"}, "'9:c'"},
    {{"--keys", "99999999999999999999:a"}, "'99999999999999999999:a'"},
    {{"--keys", "18446744073709552:a"}, "'18446744073709552:a'"},
};
INSTANTIATE_TEST_SUITE_P(KeyScript, RefusedCommandLine, testing::ValuesIn(kBadKeyScripts));

}  // namespace
