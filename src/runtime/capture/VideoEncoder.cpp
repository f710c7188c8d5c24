#include "runtime/capture/VideoEncoder.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/capture/OutputFile.h"
#include "runtime/capture/ProgressWatch.h"
#include "runtime/dos/StopRequest.h"

extern char** environ;

namespace host {
namespace {

// The show stops at this many frames ahead of the encoder (pictures are shared, so this is cheap).
constexpr std::size_t kMostQueuedFrames = 64;
// Waiting on ffmpeg, the encoder looks this often whether it is stuck.
constexpr int kLookMs = 50;

bool endsWith(const std::string& text, const char* suffix) {
    const std::size_t n = std::strlen(suffix);
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

}  // namespace

const char* VideoEncoder::containerFor(const std::string& path) {
    if (endsWith(path, ".mp4")) return "mp4";
    if (endsWith(path, ".mkv")) return "matroska";
    return nullptr;
}

bool VideoEncoder::findFfmpeg(std::string& program, std::string& error) {
    const char* searchPath = std::getenv("PATH");
    std::string dirs = searchPath != nullptr ? searchPath : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string dir = end > start ? dirs.substr(start, end - start) : ".";
        const std::string candidate = dir + "/ffmpeg";
        struct stat info {};
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0) {
            program = candidate;
            return true;
        }
        start = end + 1;
    }
    error = "recording video needs ffmpeg, which is not installed (apt-get install ffmpeg)";
    return false;
}

VideoEncoder::~VideoEncoder() {
    close();
    std::string ignored;
    wait(ignored);
}

bool VideoEncoder::spawn(const std::vector<std::string>& args, bool picturesOnStdin, std::string& error) {
    int picturePipe[2] = {-1, -1};
    if (picturesOnStdin && ::pipe2(picturePipe, O_CLOEXEC) != 0) {
        error = std::string("cannot start ffmpeg: ") + std::strerror(errno);
        return false;
    }
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (picturesOnStdin) {
        posix_spawn_file_actions_adddup2(&actions, picturePipe[0], 0);
    } else {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    }
    // A group of its own: Ctrl+C at the terminal stops the show, which then finishes the
    // video, instead of killing the encoder under it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    const int status = ::posix_spawn(&child_, program_.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (picturesOnStdin) ::close(picturePipe[0]);
    if (status != 0) {
        if (picturesOnStdin) ::close(picturePipe[1]);
        child_ = -1;
        error = "cannot start " + program_ + ": " + std::strerror(status);
        return false;
    }
    if (picturesOnStdin) {
        pictureFd_ = picturePipe[1];
        ::fcntl(pictureFd_, F_SETFL, ::fcntl(pictureFd_, F_GETFL) | O_NONBLOCK);
    }
    return true;
}

bool VideoEncoder::waitForChild() {
    if (child_ <= 0) return false;
    ProgressWatch watch(child_);
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(child_, &status, WNOHANG);
        if (done == child_) break;
        if (done < 0 && errno != EINTR) {
            child_ = -1;
            return false;
        }
        if (watch.stuck()) {
            stopChild();
            return false;
        }
        ::poll(nullptr, 0, kLookMs);
    }
    child_ = -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void VideoEncoder::stopChild() {
    // Its own process group: ffmpeg and anything it started.
    ::kill(-child_, SIGKILL);
    int status = 0;
    while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
    }
    child_ = -1;
    std::lock_guard lock(mutex_);
    if (error_.empty()) error_ = "ffmpeg stopped responding; " + shownName(path_) + " was not written";
    failed_ = true;
    changed_.notify_all();
}

void VideoEncoder::removeTemporaries() {
    for (const std::string& segment : segments_) std::remove(segment.c_str());
    for (const std::string* file : {&segmentList_, &soundFile_, &temporary_}) {
        if (!file->empty()) std::remove(file->c_str());
    }
}

bool VideoEncoder::startSegment(int width, int height, std::string& error) {
    const std::string segment = stem_ + "-pictures" + std::to_string(segments_.size() + 1) + ".mkv";
    segments_.push_back(segment);
    segmentWidth_ = width;
    segmentHeight_ = height;
    // Sharp scaling, as the window's: the largest whole factor, then smoothed to 4:3.
    const int factor = std::max(1, std::min(kWidth / width, kHeight / height));
    const std::string scale = "scale=" + std::to_string(width * factor) + ":" + std::to_string(height * factor) +
                              ":flags=neighbor,scale=" + std::to_string(kWidth) + ":" + std::to_string(kHeight) +
                              ":flags=bilinear";
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const std::string fps = std::to_string(kFramesPerSecond);
    // "file:" keeps any name, even one like "-x" or "pipe:1", a plain file name.
    return spawn({"ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt",
                  "rgb24", "-video_size", size, "-framerate", fps, "-i", "pipe:0", "-vf", scale, "-c:v", "libx264",
                  "-preset", "superfast", "-crf", "18", "-pix_fmt", "yuv420p", "-r", fps, "-f", "matroska",
                  "file:" + segment},
                 true, error);
}

bool VideoEncoder::endSegment() {
    if (pictureFd_ >= 0) ::close(pictureFd_);
    pictureFd_ = -1;
    segmentWidth_ = segmentHeight_ = 0;
    return child_ <= 0 || waitForChild();
}

bool VideoEncoder::start(const std::string& path, int audioRateHz, std::string& error) {
    const char* container = containerFor(path);
    if (container == nullptr) {
        error = "'" + path + "' must end in .mp4 or .mkv";
        return false;
    }
    if (!findFfmpeg(program_, error)) return false;
    path_ = path;
    audioRateHz_ = audioRateHz;
    const auto slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    static int sessions = 0;
    stem_ = dir + "." + base + ".part" + std::to_string(::getpid()) + "-" + std::to_string(++sessions);
    temporary_ = stem_;
    soundFile_ = stem_ + "-sound.raw";
    // Fail here, before the show, when the folder cannot take the files.
    sound_ = std::fopen(soundFile_.c_str(), "wb");
    if (sound_ == nullptr) {
        error = "cannot write " + shownName(path) + ": " + std::strerror(errno);
        return false;
    }
    // A dead encoder shows up as a failed write, not as the end of the program.
    std::signal(SIGPIPE, SIG_IGN);

    worker_ = std::thread([this] { run(); });
    return true;
}

void VideoEncoder::addFrame(std::shared_ptr<const pc::Image> picture, std::vector<std::int16_t> sound) {
    std::unique_lock lock(mutex_);
    if (closing_ || !worker_.joinable()) return;
    // The encoder gives up on a stuck ffmpeg by itself; a stop request does not wait for that.
    while (queue_.size() >= kMostQueuedFrames && !failed_ && !rt::stopRequested()) {
        changed_.wait_for(lock, std::chrono::milliseconds(kLookMs));
    }
    if (failed_ || queue_.size() >= kMostQueuedFrames) return;
    queue_.push_back({std::move(picture), std::move(sound)});
    changed_.notify_all();
}

void VideoEncoder::close() {
    std::lock_guard lock(mutex_);
    closing_ = true;
    changed_.notify_all();
}

bool VideoEncoder::wait(std::string& error) {
    if (worker_.joinable()) worker_.join();
    if (!error_.empty()) error = error_;
    return done_ && error_.empty();
}

bool VideoEncoder::writePicture(const std::uint8_t* picture, std::size_t bytes) {
    ProgressWatch watch(child_);
    while (bytes > 0) {
        const ssize_t n = ::write(pictureFd_, picture, bytes);
        if (n > 0) {
            watch.progressed();
            picture += n;
            bytes -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
        // The pipe is full: ffmpeg is busy, or stuck, which must not hold up the show.
        if (watch.stuck()) {
            stopChild();
            return false;
        }
        pollfd ready{pictureFd_, POLLOUT, 0};
        ::poll(&ready, 1, kLookMs);
    }
    return true;
}

bool VideoEncoder::writeSound(const std::vector<std::int16_t>& sound) {
    return sound.empty() || std::fwrite(sound.data(), sizeof(std::int16_t), sound.size(), sound_) == sound.size();
}

void VideoEncoder::finishProcess() {
    bool ok = endSegment() && !segments_.empty();
    if (sound_ != nullptr && std::fclose(sound_) != 0) ok = false;
    sound_ = nullptr;
    std::string error;
    {
        std::lock_guard lock(mutex_);
        ok = ok && !failed_;
    }
    // The pictures are complete: the sound joins them, the pictures copied as they are, one
    // piece after the other when the picture changed size (text mode and graphics).
    if (ok) {
        segmentList_ = stem_ + "-pictures.txt";
        std::FILE* list = std::fopen(segmentList_.c_str(), "w");
        for (const std::string& segment : segments_) {
            const auto slash = segment.rfind('/');
            if (list != nullptr) std::fprintf(list, "file '%s'\n", segment.substr(slash + 1).c_str());
        }
        ok = list != nullptr && std::fclose(list) == 0;
    }
    if (ok) {
        const std::string rate = std::to_string(audioRateHz_);
        ok = spawn({"ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-y", "-f", "concat", "-safe", "0",
                    "-i", "file:" + segmentList_, "-f", "s16le", "-ar", rate, "-ac", "1", "-i", "file:" + soundFile_,
                    "-map", "0:v", "-map", "1:a", "-c:v", "copy", "-c:a", "aac", "-b:a", "160k", "-ar", "48000", "-f",
                    containerFor(path_), "file:" + temporary_},
                   false, error) &&
             waitForChild();
    }
    std::lock_guard lock(mutex_);
    if (!ok) {
        if (error_.empty()) error_ = error.empty() ? "ffmpeg could not write " + path_ : error;
        removeTemporaries();
        return;
    }
    if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
        error_ = "cannot write " + shownName(path_) + ": " + std::strerror(errno);
        removeTemporaries();
        return;
    }
    temporary_.clear();
    removeTemporaries();
    done_ = true;
}

void VideoEncoder::run() {
    for (;;) {
        Frame next;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return !queue_.empty() || closing_; });
            if (queue_.empty()) break;
            next = std::move(queue_.front());
            queue_.pop_front();
            changed_.notify_all();
            if (failed_) continue;
        }
        // ffmpeg gets the PC's own picture and scales it: a tenth of the bytes through the pipe.
        // A picture of another size (the mode changed) starts a piece of its own.
        bool ok = writeSound(next.sound);
        if (ok && next.picture) {
            const pc::Image& picture = *next.picture;
            std::string error;
            if (picture.width != segmentWidth_ || picture.height != segmentHeight_) {
                ok = endSegment() && startSegment(picture.width, picture.height, error);
            }
            ok = ok && writePicture(picture.rgb.data(), picture.rgb.size());
            if (!ok && !error.empty()) {
                std::lock_guard lock(mutex_);
                if (error_.empty()) error_ = error;
            }
        }
        if (!ok) {
            std::lock_guard lock(mutex_);
            failed_ = true;
            if (error_.empty()) error_ = "ffmpeg stopped taking the video for " + shownName(path_);
            changed_.notify_all();
        }
    }
    finishProcess();
}

}  // namespace host
