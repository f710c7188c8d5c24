#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runtime/capture/Snapshot.h"
#include "runtime/display/ScalingMode.h"
#include "runtime/dos/KeyScript.h"
#include "runtime/dos/Scene.h"
#include "runtime/realtime/WindowOptions.h"

namespace host {

// --start WHERE: a scene, or a moment of the run.
struct StartPoint {
    std::optional<rt::Scene> scene;
    std::uint64_t timeMs = 0;
};

// The host program's command line; the show itself takes none.
struct Options {
    bool headless = false;
    std::vector<rt::ScriptedKey> keys;
    std::optional<std::uint32_t> clockCentiseconds;
    std::string tracePath;
    std::string wavPath;
    std::string droPath;
    std::vector<rt::SnapshotRequest> snapshots;
    std::optional<std::uint64_t> maxMs;
    std::optional<std::uint32_t> heapBytes;
    std::optional<StartPoint> start;
    // Where the run's start point lies on its clock, once a rehearsal has found it.
    std::optional<std::uint64_t> startUs;
    // The keys --start adds to the script to get there, in time order.
    std::vector<rt::ScriptedKey> addedKeys;
    bool listScenes = false;
    // The window and what it records.
    rt::ScalingMode scaling = rt::ScalingMode::Sharp;
    bool fullscreen = false;
    bool scanlines = false;
    // Whether the command line chose these itself, over the remembered settings.
    bool scalingGiven = false;
    bool scanlinesGiven = false;
    // Neither read nor write the remembered settings.
    bool noConfig = false;
    // Remembered from an earlier run in the window; no option sets them.
    std::optional<rt::WindowSize> windowSize;
    std::optional<rt::WindowPosition> windowPosition;
    bool stats = false;
    std::string recordPath;
    // The sound output.
    bool mute = false;
    std::optional<int> volumePercent;
};

enum class ParseOutcome { Run, Done, UsageError, OutputFailed };

// Parses argv. Done: help or version was printed (OutputFailed: it could not be).
// UsageError: message says what is wrong, in one line.
ParseOutcome parseOptions(int argc, const char* const* argv, Options& options, std::string& message);

// "HH:MM:SS.CC" as hundredths of a second since midnight.
std::optional<std::uint32_t> parseClock(const std::string& text);
// The local time of day now, in the same hundredths: the window's clock when --clock is not given.
std::uint32_t localTimeCentiseconds();

// "sharp", "nearest" or "smooth" in any case, as --scaling and the settings take them.
std::optional<rt::ScalingMode> parseScaling(const std::string& text);
const char* scalingName(rt::ScalingMode mode);

}  // namespace host
