#include "runtime/capture/VideoChapters.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

extern char** environ;

namespace rt {
namespace {

// ffmetadata gives '=', ';', '#', '\' and line ends a backslash before them.
std::string escaped(const std::string& text) {
    std::string out;
    for (const char ch : text) {
        if (ch == '=' || ch == ';' || ch == '#' || ch == '\\' || ch == '\n') out += '\\';
        out += ch;
    }
    return out;
}

bool writeMetadata(const std::string& metaPath, const std::vector<VideoChapter>& chapters, std::uint64_t frames,
                   int framesPerSecond) {
    std::ofstream meta(metaPath, std::ios::binary | std::ios::trunc);
    meta << ";FFMETADATA1\n";
    for (std::size_t i = 0; i < chapters.size(); ++i) {
        const std::uint64_t end = i + 1 < chapters.size() ? chapters[i + 1].frame : frames;
        meta << "[CHAPTER]\nTIMEBASE=1/" << framesPerSecond << "\nSTART=" << chapters[i].frame << "\nEND=" << end
             << "\ntitle=" << escaped(chapters[i].title) << "\n";
    }
    meta.close();
    return !meta.fail();
}

// Runs ffmpeg to its end with stdin on /dev/null: true when it ended well.
bool runFfmpeg(const std::string& ffmpeg, const std::vector<std::string>& args, std::string& error) {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t child = -1;
    const int status = ::posix_spawn(&child, ffmpeg.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (status != 0) {
        error = "cannot start " + ffmpeg + ": " + std::strerror(status);
        return false;
    }
    int result = 0;
    while (::waitpid(child, &result, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(result) && WEXITSTATUS(result) == 0;
}

}  // namespace

bool addChapters(const std::string& ffmpeg, const std::string& path, const char* container,
                 const std::vector<VideoChapter>& chapters, std::uint64_t frames, int framesPerSecond,
                 std::string& error) {
    std::vector<VideoChapter> kept;
    for (const VideoChapter& chapter : chapters) {
        if (chapter.frame < frames) kept.push_back(chapter);
    }
    if (kept.empty()) return true;
    const std::string metaPath = path + ".chapters";
    const std::string chaptered = path + ".chaptered";
    bool ok = writeMetadata(metaPath, kept, frames, framesPerSecond);
    // The video keeps its mode: ffmpeg truncates the file it is given and leaves its mode be.
    struct stat video {};
    const int made = ::open(chaptered.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (made < 0 || ::stat(path.c_str(), &video) != 0 || ::fchmod(made, video.st_mode & 07777) != 0) ok = false;
    if (made >= 0) ::close(made);
    if (ok) {
        ok = runFfmpeg(ffmpeg,
                       {"ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-y", "-i", "file:" + path, "-f",
                        "ffmetadata", "-i", "file:" + metaPath, "-map", "0", "-map_chapters", "1", "-c", "copy",
                        "-fflags", "+bitexact", "-f", container, "file:" + chaptered},
                       error);
    }
    std::remove(metaPath.c_str());
    if (ok && std::rename(chaptered.c_str(), path.c_str()) != 0) ok = false;
    std::remove(chaptered.c_str());
    return ok;
}

}  // namespace rt
