// --start and --scenes: the run is the whole run whatever the start point, and only what is
// shown, heard and captured begins there.
#include <gtest/gtest.h>

#include <unistd.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/CaseNames.h"
#include "support/Files.h"
#include "support/Process.h"
#include "support/WavFile.h"

using namespace testing_support;

namespace {

// Times are in milliseconds: Enter at 0, Space at 33000, a at 40000. Full runs with these keys are
// expected to exit with 0, while the runs below that lack the last key are expected to exit with
// 124. The scene times and the numeric start points further down depend on this string, so
// changing it moves them too.
const std::string kKeys = "0:enter,33000:space,40000:a";
// Turns show milliseconds into sample indexes. It has to agree with the rate of the loader's WAV
// and with the one given to adplay, or positions in the two files can't be compared.
constexpr std::uint64_t kRateHz = 49716;
// adplay's disk writer writes whole buffers of this many samples.
constexpr std::size_t kAdplayBuffer = 512;

struct SceneStart {
    std::string name;
    std::uint64_t ms = 0;
};

// Reads pairs of a name and a time split by white space, so "snake 0\npong 6410\n" gives two
// entries. Reading stops without an error at the first pair that doesn't parse, so callers that
// index the result check its size first.
std::vector<SceneStart> parseScenes(const std::string& out) {
    std::vector<SceneStart> scenes;
    std::istringstream lines(out);
    SceneStart scene;
    while (lines >> scene.name >> scene.ms) scenes.push_back(scene);
    return scenes;
}

// One wait of the show: it starts at ms and lasts argument milliseconds, so ms + argument is where
// it ends.
struct DelayLine {
    std::uint64_t ms = 0;
    std::uint64_t argument = 0;
};

std::vector<DelayLine> delays(const std::vector<std::string>& trace) {
    std::vector<DelayLine> found;
    for (const std::string& line : trace) {
        std::istringstream fields(line);
        std::string kind;
        std::uint64_t n = 0;
        DelayLine delay;
        // The number after the kind is read only to get past it. A line with too few fields, or
        // with text where a number belongs, fails the extraction and is skipped like a line of
        // another kind.
        if (fields >> kind >> n >> delay.ms >> delay.argument && kind == "delay") found.push_back(delay);
    }
    return found;
}

// The whole show once, with every capture: what each start point is compared with.
struct WholeRun {
    TempDir dir;
    std::vector<std::string> trace;
    WavFile wav;
    std::map<std::string, std::uint64_t> sceneMs;

    // The checks are EXPECT because gtest's ASSERT returns from the function, which a constructor
    // can't do. After a failed run the members hold whatever was read, and the failure is reported
    // in the test that asked for the run first.
    WholeRun() {
        const auto run = runLoader({"--headless", "--keys", kKeys, "--trace", dir.path("t"), "--wav", dir.path("w.wav")});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        trace = readLines(dir.path("t"));
        wav = parseWav(readFile(dir.path("w.wav")));
        // The scene times come from a second run, which needs the same keys for its times to fit
        // the trace and the WAV of the first.
        const auto listed = runLoader({"--headless", "--keys", kKeys, "--scenes"});
        EXPECT_EQ(listed.exitCode, 0) << listed.err;
        for (const SceneStart& scene : parseScenes(listed.out)) sceneMs[scene.name] = scene.ms;
    }
};

// The static is built at the first call and then shared by the tests in this process, so the slow
// runs happen once. It is const because tests that follow rely on the same data.
const WholeRun& wholeRun() {
    static const WholeRun run;
    return run;
}

// Samples are interleaved, so taking every channels-th one keeps the first channel and the result
// counts frames, which makes mono and stereo files comparable. Without an onset it returns the
// frame count, one past the last valid index. channels must not be 0, or the loop never advances.
std::size_t firstOnset(const std::vector<std::int16_t>& samples, std::size_t channels) {
    std::vector<std::int16_t> mono;
    for (std::size_t i = 0; i < samples.size(); i += channels) mono.push_back(samples[i]);
    const auto onsets = toneOnsets(mono);
    return onsets.empty() ? mono.size() : onsets.front();
}

struct StartCase {
    const char* name;
    std::string where;
};

class StartPoint : public testing::TestWithParam<StartCase> {};

TEST_P(StartPoint, SameRunAndTheWavsTailAndADroThatPlaysFromThere) {
    const WholeRun& whole = wholeRun();
    const std::string where = GetParam().where;
    // A start point that isn't a listed scene is taken as milliseconds. If a scene name were
    // missing from the list, stoull would throw on it and the test would fail here.
    const bool isScene = whole.sceneMs.count(where) != 0;
    const std::uint64_t startMs = isScene ? whole.sceneMs.at(where) : std::stoull(where);
    TempDir dir;
    const auto run = runLoader({"--headless", "--keys", kKeys, "--start", where, "--trace", dir.path("t"), "--wav",
                                dir.path("w.wav"), "--dro", dir.path("d.dro")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // kKeys already leads through every scene, so no key may be added, and a scene name must have
    // been resolved to the time that --scenes lists.
    EXPECT_NE(run.err.find("at " + std::to_string(startMs) + " ms; keys added: none\n"), std::string::npos) << run.err;

    // The whole trace is compared, not just the part after the start point: skipping ahead must
    // not change what the show does.
    EXPECT_EQ(readLines(dir.path("t")), whole.trace);

    const WavFile tail = parseWav(readFile(dir.path("w.wav")));
    ASSERT_TRUE(tail.valid && whole.wav.valid);
    // Rounds down to a whole sample: 36001 ms * 49716 / 1000 is 1789825.716, so the tail begins at
    // sample 1789825.
    const std::size_t firstSample = startMs * kRateHz / 1000;
    // Building the tail from an iterator past the end would be undefined, so a start beyond the
    // WAV stops the test here.
    ASSERT_LE(firstSample, whole.wav.samples.size());
    const std::vector<std::int16_t> expected(whole.wav.samples.begin() + static_cast<std::ptrdiff_t>(firstSample),
                                             whole.wav.samples.end());
    EXPECT_TRUE(tail.samples == expected) << tail.samples.size() << " samples, the tail has " << expected.size();

    const char* adplay = "/usr/bin/adplay";
    // The skip comes this late so that the trace and WAV checks above run on machines without
    // adplay too.
    if (access(adplay, X_OK) != 0) GTEST_SKIP() << "adplay is not installed";
    const auto played = runProgram({adplay, "-O", "disk", "-d", dir.path("adplay.wav"), "-o", "-e", "nuked", "--stereo",
                                    "--16bit", "-f", "49716", dir.path("d.dro")},
                                   ProcessOptions().withOut(Output::Discard));
    ASSERT_EQ(played.exitCode, 0) << played.err;
    const WavFile theirs = parseWav(readFile(dir.path("adplay.wav")));
    ASSERT_TRUE(theirs.valid);
    // The breakout's first tone: the chip was set up at the start of the show, long before.
    const std::size_t ours = firstOnset(tail.samples, 1);
    // firstOnset gives the size when it finds no tone, and a comparison with that would mean
    // nothing.
    ASSERT_LT(ours, tail.samples.size());
    const std::size_t playedAt = firstOnset(theirs.samples, theirs.channels);
    EXPECT_LE(playedAt, ours + kAdplayBuffer) << "adplay's first tone at sample " << playedAt << ", ours at " << ours;
    // The buffer is added on this side rather than subtracted from ours: the values are unsigned,
    // and with ours at 100, 100 - 512 would wrap to a huge number.
    EXPECT_GE(playedAt + kAdplayBuffer, ours) << "adplay's first tone at sample " << playedAt << ", ours at " << ours;
}

const StartCase kStartCases[] = {
    {"warning", "warning"}, {"snake", "snake"},     {"pong", "pong"},         {"gameover", "gameover"},
    {"orbit", "orbit"},     {"credits", "credits"}, {"breakout", "breakout"}, {"InTheOrbit", "25000"},
    {"BetweenTwoBreakoutTones", "36001"},
};
INSTANTIATE_TEST_SUITE_P(Start, StartPoint, testing::ValuesIn(kStartCases), ByName());

// Each scene starts where the trace shows its first Delay: where the Delay before it ends,
// with the argument that scene waits first.
TEST(Scenes, ListsTheSevenScenesAtTheirFirstDelays) {
    const WholeRun& whole = wholeRun();
    const auto listed = runLoader({"--headless", "--keys", kKeys, "--scenes"});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_EQ(listed.err, "");
    const std::vector<SceneStart> scenes = parseScenes(listed.out);
    const std::vector<std::pair<std::string, std::uint64_t>> firstDelays = {
        {"warning", 0},  // no Delay: it waits for the key at the start
        {"snake", 500}, {"pong", 750}, {"gameover", 1000}, {"orbit", 9}, {"credits", 750}, {"breakout", 20},
    };
    ASSERT_EQ(scenes.size(), firstDelays.size()) << listed.out;
    const std::vector<DelayLine> waits = delays(whole.trace);
    for (std::size_t i = 0; i < scenes.size(); ++i) {
        EXPECT_EQ(scenes[i].name, firstDelays[i].first);
        if (i == 0) {
            EXPECT_EQ(scenes[i].ms, 0u);
            continue;
        }
        // Finds the first Delay at or after the scene's start. The checks below then demand that
        // it starts exactly there and that the one before it ends there.
        std::size_t at = 0;
        while (at < waits.size() && waits[at].ms < scenes[i].ms) ++at;
        ASSERT_LT(at, waits.size()) << scenes[i].name;
        EXPECT_EQ(waits[at].ms, scenes[i].ms) << scenes[i].name;
        EXPECT_EQ(waits[at].argument, firstDelays[i].second) << scenes[i].name;
        if (at > 0) {
            EXPECT_EQ(waits[at - 1].ms + waits[at - 1].argument, scenes[i].ms) << scenes[i].name;
        }
    }
}

TEST(Scenes, ARunThatEndsFirstListsTheScenesItReachesAndWhereItEnds) {
    const auto listed = runLoader({"--headless", "--keys", "0:enter", "--scenes"});
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    // Enter at 0 ends the warning at once, so snake starts at 0 as well. Without Space the orbit
    // is never left, so credits and breakout are absent.
    EXPECT_EQ(listed.out, "warning 0\nsnake 0\npong 6410\ngameover 19755\norbit 20930\n");
    EXPECT_EQ(listed.err, "loader: --scenes: the run ends at 60004 ms (no key left)\n");
}

// Without keys the way to the breakout needs two: Enter as the warning waits, and Space at the
// orbit's last stage's first look at the keyboard (its earlier stages discard keys). The run is
// the one with those keys scripted, and the orbit ends at that very moment.
TEST(StartAddedKeys, TheLeastKeysAtTheFirstMomentTheShowReadsThem) {
    TempDir dir;
    const auto run = runLoader({"--headless", "--start", "breakout", "--trace", dir.path("added")});
    ASSERT_EQ(run.exitCode, 124) << run.err;
    const std::string named = "keys added: ";
    const auto at = run.err.find(named);
    ASSERT_NE(at, std::string::npos) << run.err;
    // Cuts out the text between the label and the end of its line, for example
    // "0:enter,31000:space".
    const std::string added = run.err.substr(at + named.size(), run.err.find('\n', at) - at - named.size());
    ASSERT_EQ(added.rfind("0:enter,", 0), 0u) << added;
    // The first ":space" must be the last six characters, so Space is pressed once and no key
    // follows it.
    ASSERT_EQ(added.find(":space"), added.size() - 6) << added;

    const auto scripted = runLoader({"--headless", "--keys", added, "--trace", dir.path("scripted")});
    EXPECT_EQ(scripted.exitCode, 124) << scripted.err;
    EXPECT_EQ(readLines(dir.path("added")), readLines(dir.path("scripted")));

    // "0:enter," is eight characters long, and stoull stops at the colon after the number:
    // "31000:space" gives 31000.
    const std::uint64_t spaceMs = std::stoull(added.substr(8));
    const auto scenes = parseScenes(runLoader({"--headless", "--keys", added, "--scenes"}).out);
    ASSERT_EQ(scenes.size(), 7u);
    EXPECT_EQ(scenes[5].name, "credits");
    EXPECT_EQ(scenes[5].ms, spaceMs);
}

// A time in the orbit's last stage is reached without its key; one past the end of that stage
// (a minute after the last key) needs it.
TEST(StartAddedKeys, TheOrbitsKeyOnlyWhenTheTimeIsPastTheOrbitsEnd) {
    const auto inOrbit = runLoader({"--headless", "--keys", "0:enter", "--start", "45000"});
    EXPECT_EQ(inOrbit.exitCode, 124) << inOrbit.err;
    EXPECT_NE(inOrbit.err.find("keys added: none\n"), std::string::npos) << inOrbit.err;
    // With Enter alone the run ends at 60004 ms, so 70000 can only be reached by adding Space,
    // whereas 45000 above still lies inside the orbit.
    const auto past = runLoader({"--headless", "--keys", "0:enter", "--start", "70000"});
    EXPECT_EQ(past.exitCode, 124) << past.err;
    EXPECT_NE(past.err.find("keys added: "), std::string::npos) << past.err;
    EXPECT_NE(past.err.find(":space\n"), std::string::npos) << past.err;
}

// ffprobe prints a line such as "0.000000,warning" for each chapter. The split is at the first
// comma, so a title may contain commas itself. The exit code isn't looked at: a failed probe gives
// an empty list, which the callers' size checks catch.
std::vector<std::pair<std::string, double>> chapters(const std::string& video) {
    const auto probed = runProgram({"ffprobe", "-v", "error", "-show_chapters", "-show_entries",
                                    "chapter=start_time:chapter_tags=title", "-of", "csv=p=0", video});
    std::vector<std::pair<std::string, double>> found;
    std::istringstream lines(probed.out);
    std::string line;
    while (std::getline(lines, line)) {
        const auto comma = line.find(',');
        if (comma == std::string::npos) continue;
        found.emplace_back(line.substr(comma + 1), std::stod(line.substr(0, comma)));
    }
    return found;
}

class RecordedChapters : public testing::TestWithParam<const char*> {};

// One chapter a scene, at the first frame at or after the scene's start.
TEST_P(RecordedChapters, TheSevenScenesAtTheirFirstFrames) {
    const WholeRun& whole = wholeRun();
    TempDir dir;
    const std::string video = dir.path(std::string("show.") + GetParam());
    const auto run = runLoader({"--headless", "--keys", kKeys, "--record", video});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto found = chapters(video);
    const char* order[] = {"warning", "snake", "pong", "gameover", "orbit", "credits", "breakout"};
    ASSERT_EQ(found.size(), 7u);
    for (std::size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].first, order[i]);
        const std::uint64_t ms = whole.sceneMs.at(order[i]);
        // Rounds up to the next frame at 70 frames a second: 6410 ms is 448.7 frames, so frame
        // 449, while 1000 ms is exactly frame 70 and stays there.
        const std::uint64_t frame = (ms * 70 + 999) / 1000;
        // A frame lasts about 14.3 ms, so the 1 ms tolerance absorbs rounded timestamps but still
        // tells neighbouring frames apart.
        EXPECT_NEAR(found[i].second, frame / 70.0, 0.001) << order[i];
    }
}

INSTANTIATE_TEST_SUITE_P(Container, RecordedChapters, testing::Values("mkv", "mp4"),
                         [](const auto& info) { return std::string(info.param); });

// A recording from a start point begins with the scene it starts in.
TEST(RecordedChapters, ARecordingFromTheOrbitsMiddleBeginsInTheOrbit) {
    const WholeRun& whole = wholeRun();
    TempDir dir;
    const auto run = runLoader({"--headless", "--keys", kKeys, "--start", "25000", "--record", dir.path("v.mkv")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto found = chapters(dir.path("v.mkv"));
    // The four scenes before the orbit are over by 25000 ms and get no chapter.
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].first, "orbit");
    EXPECT_EQ(found[0].second, 0.0);
    EXPECT_EQ(found[1].first, "credits");
    // Chapter times count from the start of the recording, so the start point is subtracted before
    // rounding up. 25000 ms is exactly frame 1750, so the frames of this recording line up with
    // those of a whole one. The subtraction is unsigned and needs credits to start after 25000 ms.
    const std::uint64_t creditsFrame = ((whole.sceneMs.at("credits") - 25000) * 70 + 999) / 1000;
    EXPECT_NEAR(found[1].second, creditsFrame / 70.0, 0.001);
    EXPECT_EQ(found[2].first, "breakout");
}

}  // namespace
