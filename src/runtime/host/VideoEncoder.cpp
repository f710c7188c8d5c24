/*
 * Feeds raw pictures and sound to an ffmpeg child through two pipes and moves the finished file
 * into place. start creates the pipes, the child and the worker thread; addFrame queues frames for
 * run, which scales and writes them until close is called and the queue is empty, then has
 * finishProcess reap the child and rename the file. The mutex guards the queue and the state
 * flags, while sound_, soundSent_ and the descriptors belong to the worker once it runs. One
 * condition variable serves both directions: frames arriving and room becoming free.
 */
#include "runtime/host/VideoEncoder.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/window/Scaler.h"

extern char** environ;

namespace host {
namespace {

// The show stops at this many frames ahead of the encoder (pictures are shared, so this is cheap).
constexpr std::size_t kMostQueuedFrames = 64;
constexpr int kSoundDescriptor = 3;

bool endsWith(const std::string& text, const char* suffix) {
    const std::size_t n = std::strlen(suffix);
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

}  // namespace

// The match is case-sensitive, so "a.MP4" gives null and start refuses it.
const char* VideoEncoder::containerFor(const std::string& path) {
    if (endsWith(path, ".mp4")) return "mp4";
    if (endsWith(path, ".mkv")) return "matroska";
    return nullptr;
}

bool VideoEncoder::findFfmpeg(std::string& program, std::string& error) {
    const char* searchPath = std::getenv("PATH");
    std::string dirs = searchPath != nullptr ? searchPath : "/usr/bin:/bin";
    std::size_t start = 0;
    // The bound is inclusive so that a trailing colon still yields its empty entry: for "/bin:"
    // the second pass starts at 5, the size, and looks in ".".
    while (start <= dirs.size()) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        // An empty PATH entry stands for the current directory, as in "/usr/bin::/bin".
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

bool VideoEncoder::start(const std::string& path, int audioRateHz, std::string& error) {
    const char* container = containerFor(path);
    std::string program;
    if (container == nullptr) {
        error = "'" + path + "' must end in .mp4 or .mkv";
        return false;
    }
    if (!findFfmpeg(program, error)) return false;
    path_ = path;
    const auto slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    static int sessions = 0;
    // The same folder keeps the later rename within one file system, and the process id and
    // counter keep sessions apart. "/v/a.mkv" in process 812 first becomes "/v/.a.mkv.part812-1";
    // that name no longer ends in the extension, so ffmpeg is told the container with -f.
    temporary_ = dir + "." + base + ".part" + std::to_string(::getpid()) + "-" + std::to_string(++sessions);
    // ffmpeg probes its output by opening it; fail here, before the show, when it cannot be written.
    const int probe = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (probe < 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    ::close(probe);

    int picturePipe[2] = {-1, -1};
    int soundPipe[2] = {-1, -1};
    // Close-on-exec keeps the write ends out of the child. If ffmpeg inherited them, closing ours
    // would not give it an end of input.
    if (::pipe2(picturePipe, O_CLOEXEC) != 0 || ::pipe2(soundPipe, O_CLOEXEC) != 0) {
        error = std::string("cannot start ffmpeg: ") + std::strerror(errno);
        for (int fd : {picturePipe[0], picturePipe[1], soundPipe[0], soundPipe[1]}) {
            if (fd >= 0) ::close(fd);
        }
        std::remove(temporary_.c_str());
        return false;
    }
    // A dead encoder shows up as a failed write, not as the end of the program.
    std::signal(SIGPIPE, SIG_IGN);

    const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
    const std::string fps = std::to_string(kFramesPerSecond);
    const std::string rate = std::to_string(audioRateHz);
    // "file:" keeps any name, even one like "-x" or "pipe:1", a plain file name.
    const std::string output = "file:" + temporary_;
    // Raw input has no header, so size, pixel format and rates must match what run writes: 960 x
    // 720 x 3 = 2,073,600 bytes a picture. pipe:0 and pipe:3 must match the descriptors duplicated
    // below.
    const std::vector<std::string> args = {
        "ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-y",
        "-f", "rawvideo", "-pix_fmt", "rgb24", "-video_size", size, "-framerate", fps,
        "-probesize", "32", "-analyzeduration", "0", "-thread_queue_size", "512", "-i", "pipe:0",
        "-f", "s16le", "-ar", rate, "-ac", "1", "-probesize", "32", "-analyzeduration", "0",
        "-thread_queue_size", "512", "-i", "pipe:3",
        "-map", "0:v", "-map", "1:a",
        "-c:v", "libx264", "-preset", "superfast", "-crf", "18", "-pix_fmt", "yuv420p", "-r", fps,
        "-c:a", "aac", "-b:a", "160k", "-ar", "48000",
        "-f", container, output};
    std::vector<char*> argv;
    // The pointers refer into args, which therefore has to live until the spawn is done.
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input is set first: picturePipe[0] may itself be descriptor 3, which the next
    // action replaces. The duplicates do not inherit close-on-exec.
    posix_spawn_file_actions_adddup2(&actions, picturePipe[0], 0);
    posix_spawn_file_actions_adddup2(&actions, soundPipe[0], kSoundDescriptor);
    const int status = ::posix_spawn(&child_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(picturePipe[0]);
    ::close(soundPipe[0]);
    if (status != 0) {
        ::close(picturePipe[1]);
        ::close(soundPipe[1]);
        child_ = -1;
        std::remove(temporary_.c_str());
        // posix_spawn returns the error number instead of setting errno.
        error = "cannot start " + program + ": " + std::strerror(status);
        return false;
    }
    pictureFd_ = picturePipe[1];
    soundFd_ = soundPipe[1];
    ::fcntl(pictureFd_, F_SETFL, O_NONBLOCK);
    ::fcntl(soundFd_, F_SETFL, O_NONBLOCK);
    // The thread starts last because run uses the descriptors and paths set above without a lock.
    worker_ = std::thread([this] { run(); });
    return true;
}

void VideoEncoder::addFrame(std::shared_ptr<const pc::Image> picture, std::vector<std::int16_t> sound) {
    std::unique_lock lock(mutex_);
    // Without a worker nothing would empty the queue, so frames before start or after close are
    // dropped.
    if (closing_ || !worker_.joinable()) return;
    // failed_ is part of the condition so that the show does not stay blocked on an encoder that
    // has gone.
    changed_.wait(lock, [this] { return queue_.size() < kMostQueuedFrames || failed_; });
    if (failed_) return;
    queue_.push_back({std::move(picture), std::move(sound)});
    changed_.notify_all();
}

void VideoEncoder::close() {
    std::lock_guard lock(mutex_);
    closing_ = true;
    changed_.notify_all();
}

// The worker ends only after close, so calling this first would block. Once it has been joined,
// its results can be read without the lock.
bool VideoEncoder::wait(std::string& error) {
    if (worker_.joinable()) worker_.join();
    if (!error_.empty()) error = error_;
    return done_ && error_.empty();
}

// Takes the sound but leaves the pictures queued. Clearing each frame's sound keeps run from
// appending it again when it pops that frame.
void VideoEncoder::takeQueuedSound() {
    std::lock_guard lock(mutex_);
    for (Frame& frame : queue_) {
        sound_.insert(sound_.end(), frame.sound.begin(), frame.sound.end());
        frame.sound.clear();
    }
}

// Returns once the picture is written; unsent sound stays in sound_ for the next call unless
// flushSound is set. False means that a pipe failed.
bool VideoEncoder::writeFrame(const std::uint8_t* picture, std::size_t pictureBytes, bool flushSound) {
    std::size_t pictureLeft = pictureBytes;
    // The sound runs ahead of the pictures by what is queued: ffmpeg reads the
    // two pipes in its own order, and neither may wait for the other.
    for (;;) {
        takeQueuedSound();
        const std::size_t soundLeft = sound_.size() * sizeof(std::int16_t) - soundSent_;
        if (pictureLeft == 0 && (soundLeft == 0 || !flushSound)) return true;
        // With events 0, poll still reports errors and hang-ups, so a pipe with nothing to send is
        // watched too.
        pollfd fds[2] = {{pictureFd_, static_cast<short>(pictureLeft > 0 ? POLLOUT : 0), 0},
                         {soundFd_, static_cast<short>(soundLeft > 0 ? POLLOUT : 0), 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        for (const pollfd& fd : fds) {
            if ((fd.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return false;
        }
        if ((fds[0].revents & POLLOUT) != 0) {
            const ssize_t n = ::write(pictureFd_, picture, pictureLeft);
            if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
            if (n > 0) {
                picture += n;
                // A pipe may take only part: if 65,536 of 2,073,600 bytes go, 2,008,064 remain for
                // the next round.
                pictureLeft -= static_cast<std::size_t>(n);
            }
        }
        if ((fds[1].revents & POLLOUT) != 0) {
            const ssize_t n = ::write(soundFd_, reinterpret_cast<const std::uint8_t*>(sound_.data()) + soundSent_, soundLeft);
            if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
            if (n > 0) soundSent_ += static_cast<std::size_t>(n);
            // The offset counts bytes, so a write may stop inside a sample; the buffer is emptied
            // only when all of it has gone.
            if (soundSent_ == sound_.size() * sizeof(std::int16_t)) {
                sound_.clear();
                soundSent_ = 0;
            }
        }
    }
}

void VideoEncoder::finishProcess() {
    // Closing the pipes is what tells ffmpeg that its input has ended, so it must precede waitpid
    // or both processes would wait for each other.
    if (pictureFd_ >= 0) ::close(pictureFd_);
    if (soundFd_ >= 0) ::close(soundFd_);
    pictureFd_ = soundFd_ = -1;
    int status = 0;
    while (child_ > 0 && ::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
    }
    child_ = -1;
    const bool encoded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::lock_guard lock(mutex_);
    if (failed_ || !encoded) {
        // A message already set by run is kept, being closer to the cause.
        if (error_.empty()) error_ = "ffmpeg could not write " + path_;
        std::remove(temporary_.c_str());
        return;
    }
    if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
        error_ = "cannot write " + path_ + ": " + std::strerror(errno);
        std::remove(temporary_.c_str());
        return;
    }
    done_ = true;
}

void VideoEncoder::run() {
    rt::Scaler scaler;
    const rt::Rect view{0, 0, kWidth, kHeight};
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(kWidth) * kHeight * 3);
    // Holding the last scaled picture keeps its address from being reused, so an equal pointer
    // means the same image and frame can be sent again without scaling.
    std::shared_ptr<const pc::Image> scaled;
    for (;;) {
        Frame next;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return !queue_.empty() || closing_; });
            // Empty here implies closing_: frames queued before close are still written.
            if (queue_.empty()) break;
            next = std::move(queue_.front());
            queue_.pop_front();
            changed_.notify_all();
            // After a failure the remaining frames are only discarded, until close ends the loop.
            if (failed_) continue;
        }
        sound_.insert(sound_.end(), next.sound.begin(), next.sound.end());
        // A frame without a picture carries the last of the sound.
        if (next.picture && next.picture != scaled) {
            const pc::Image& picture = *next.picture;
            if (!scaler.configuredFor(picture.width, picture.height, view)) {
                scaler.configure(picture.width, picture.height, view, rt::ScalingMode::Sharp, false,
                                 rt::PixelLayout{3, 0, 0, 0});
            }
            scaler.render(picture, {0, 0, picture.width, picture.height}, frame.data(), kWidth * 3);
            scaled = next.picture;
        }
        if (!writeFrame(frame.data(), next.picture ? frame.size() : 0, !next.picture)) {
            std::lock_guard lock(mutex_);
            failed_ = true;
            error_ = "ffmpeg stopped taking the video for " + path_;
            changed_.notify_all();
        }
    }
    finishProcess();
}

}  // namespace host
