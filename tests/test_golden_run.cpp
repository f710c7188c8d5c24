// The whole show, headless, against the trace, DRO and WAV committed in tests/golden/.
// A change that moves nothing leaves them as they are; a change of behaviour updates them
// in the same commit: LOADER_UPDATE_GOLDEN=1 ./loader_tests --gtest_filter='GoldenRun.*'
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "support/Process.h"

using namespace testing_support;

namespace {

const std::string kGoldenDir = LOADER_SOURCE_DIR "/tests/golden/";
// The run's options, one a line (tests/golden/compare.sh runs an installed program with them):
// enter at the warning, space in the orbit's last stage, a key in the breakout, so every scene,
// the credits' clock-seeded breakout and its tones, ending normally at 40,014 ms.
const std::string kArgsPath = kGoldenDir + "whole_show.args";
const std::string kTracePath = kGoldenDir + "whole_show.trace.gz";
const std::string kDroPath = kGoldenDir + "whole_show.dro";
const std::string kWavCrcPath = kGoldenDir + "whole_show.wav.crc32";

// Being set is enough: any value counts, "0" included.
bool updating() { return std::getenv("LOADER_UPDATE_GOLDEN") != nullptr; }

// Gives an empty string if the file cannot be opened, which the test reports as a trace it cannot
// read. A read error gives a negative count and ends the loop like the end of the file does,
// keeping what was read so far.
std::string gunzip(const std::string& path) {
    std::string text;
    gzFile in = gzopen(path.c_str(), "rb");
    if (in == nullptr) return text;
    char block[65536];
    for (int n = 0; (n = gzread(in, block, sizeof block)) > 0;) text.append(block, static_cast<std::size_t>(n));
    gzclose(in);
    return text;
}

void gzipTo(const std::string& path, const std::string& text) {
    // The 9 asks for the strongest compression.
    gzFile out = gzopen(path.c_str(), "wb9");
    ASSERT_NE(out, nullptr) << path;
    ASSERT_EQ(gzwrite(out, text.data(), static_cast<unsigned>(text.size())), static_cast<int>(text.size()));
    // Closing writes out what zlib still holds, so a full disk may show only here.
    ASSERT_EQ(gzclose(out), Z_OK);
}

// ASSERT needs a function that returns void, and on failure it leaves this function only: the
// caller carries on with the failure recorded.
void writeTo(const std::string& path, const std::string& bytes) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr) << path;
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
    // Buffered bytes may reach the disk only now, so the close is checked like the write.
    ASSERT_EQ(std::fclose(out), 0);
}

// The newline at the end starts no further line: "a\nb\n" gives two lines.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string crcText(const std::string& bytes) {
    // The inner call returns the start value for the checksum. The text "123456789" would give
    // "cbf43926 9" and a newline.
    const auto crc = ::crc32(::crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()),
                             static_cast<uInt>(bytes.size()));
    // Enough for the longest result: 8 hex digits, a space, 20 digits of a 64-bit size, the
    // newline and the closing zero make 31.
    char text[32];
    std::snprintf(text, sizeof text, "%08lx %zu\n", static_cast<unsigned long>(crc), bytes.size());
    return text;
}

// If one string is the beginning of the other, this is the shorter one's length: "ab" and "abc"
// give 2. Equal strings give their full length.
std::size_t firstDifference(const std::string& a, const std::string& b) {
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    return i;
}

}  // namespace

TEST(GoldenRun, TheWholeShowGivesTheCommittedTraceDroAndWav) {
    TempDir dir;
    std::vector<std::string> args = splitLines(readFile(kArgsPath));
    ASSERT_FALSE(args.empty()) << "cannot read " << kArgsPath;
    args.insert(args.end(), {"--trace", dir.path("t"), "--dro", dir.path("d.dro"), "--wav", dir.path("w.wav")});
    const auto run = runLoader(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string trace = readFile(dir.path("t"));
    const std::string dro = readFile(dir.path("d.dro"));
    const std::string wavCrc = crcText(readFile(dir.path("w.wav")));

    if (updating()) {
        gzipTo(kTracePath, trace);
        writeTo(kDroPath, dro);
        writeTo(kWavCrcPath, wavCrc);
        GTEST_SKIP() << "golden files rewritten in " << kGoldenDir;
    }

    const auto expected = splitLines(gunzip(kTracePath));
    const auto actual = splitLines(trace);
    ASSERT_FALSE(expected.empty()) << "cannot read " << kTracePath;
    for (std::size_t i = 0; i < expected.size() && i < actual.size(); ++i) {
        ASSERT_EQ(actual[i], expected[i]) << "first difference at trace line " << i + 1;
    }
    ASSERT_EQ(actual.size(), expected.size()) << "the traces agree up to the shorter one's end";

    const std::string expectedDro = readFile(kDroPath);
    EXPECT_EQ(dro.size(), expectedDro.size());
    EXPECT_EQ(firstDifference(dro, expectedDro), expectedDro.size()) << "first DRO byte that differs";
    EXPECT_EQ(wavCrc, readFile(kWavCrcPath)) << "CRC-32 and size of the WAV";
}
