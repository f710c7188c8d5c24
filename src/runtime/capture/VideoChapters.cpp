/*
 * Rebuilds a finished video with chapter marks by way of two helper files named after it. The
 * chapters go out as text, ffmpeg combines that text with the untouched streams into a second
 * file, and only a successful run lets this one take the video's place. Both helpers are removed
 * on success and failure alike, so a failed run leaves the video as it was.
 */
#include "runtime/capture/VideoChapters.h"

#include <cstdio>
#include <optional>
#include <sstream>

#include "runtime/capture/OutputFile.h"
#include "runtime/platform/ChildProcess.h"
#include "runtime/platform/Files.h"

namespace rt {
namespace {

// ffmetadata gives '=', ';', '#', '\' and line ends a backslash before them.
std::string escaped(const std::string& text) {
    // The backslash goes in front and the character itself stays: "a=b" becomes "a\=b".
    std::string out;
    for (const char ch : text) {
        if (ch == '=' || ch == ';' || ch == '#' || ch == '\\' || ch == '\n') out += '\\';
        out += ch;
    }
    return out;
}

bool writeMetadata(const std::string& metaPath, const std::vector<VideoChapter>& chapters, std::uint64_t frames,
                   int framesPerSecond) {
    std::ostringstream meta;
    meta << ";FFMETADATA1\n";
    for (std::size_t i = 0; i < chapters.size(); ++i) {
        // The time base is one frame, so frame numbers serve as times. With chapters at 0 and 700
        // in 1400 frames, the first runs 0 to 700 and the second 700 to 1400. The list must
        // therefore be in ascending order.
        const std::uint64_t end = i + 1 < chapters.size() ? chapters[i + 1].frame : frames;
        meta << "[CHAPTER]\nTIMEBASE=1/" << framesPerSecond << "\nSTART=" << chapters[i].frame << "\nEND=" << end
             << "\ntitle=" << escaped(chapters[i].title) << "\n";
    }
    const std::string text = meta.str();
    std::FILE* file = platform::openFile(metaPath, "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose comes first so that the file is closed even after a short write; its result counts
    // because buffered bytes may fail only then.
    return std::fclose(file) == 0 && written;
}

// Runs ffmpeg to its end with nothing on its standard input: true when it ended well.
bool runFfmpeg(const std::string& ffmpeg, const std::vector<std::string>& args, std::string& error) {
    platform::ChildProcess child;
    if (!child.start(ffmpeg, args, platform::ChildProcess::Inputs::none, error)) return false;
    constexpr int kLookMs = 1000;
    for (;;) {
        // An empty result means ffmpeg is still running, so the wait goes on with no overall
        // limit.
        if (const std::optional<bool> ended = child.waitEnded(kLookMs)) return *ended;
    }
}

}  // namespace

bool addChapters(const std::string& ffmpeg, const std::string& path, const char* container,
                 const std::vector<VideoChapter>& chapters, std::uint64_t frames, int framesPerSecond,
                 std::string& error) {
    std::vector<VideoChapter> kept;
    for (const VideoChapter& chapter : chapters) {
        // A chapter starting at or past the end would have no length: with 700 frames, one at 700
        // is dropped.
        if (chapter.frame < frames) kept.push_back(chapter);
    }
    if (kept.empty()) return true;
    const std::string metaPath = path + ".chapters";
    const std::string chaptered = path + ".chaptered";
    bool ok = writeMetadata(metaPath, kept, frames, framesPerSecond);
    // The video keeps its mode: ffmpeg truncates the file it is given and leaves its mode be.
    std::FILE* made = platform::openFile(chaptered, "wb");
    if (made == nullptr) {
        ok = false;
    } else {
        keepModeOf(path, ::fileno(made));
        std::fclose(made);
    }
    if (ok) {
        // Input 0 is the video and input 1 the chapter text. The container is named outright
        // because the output's suffix, ".chaptered", tells ffmpeg nothing.
        ok = runFfmpeg(ffmpeg,
                       {"ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-y", "-i", "file:" + path, "-f",
                        "ffmetadata", "-i", "file:" + metaPath, "-map", "0", "-map_chapters", "1", "-c", "copy",
                        "-fflags", "+bitexact", "-f", container, "file:" + chaptered},
                       error);
    }
    platform::removeFile(metaPath);
    if (ok && !platform::replaceFile(chaptered, path)) ok = false;
    platform::removeFile(chaptered);
    return ok;
}

}  // namespace rt
