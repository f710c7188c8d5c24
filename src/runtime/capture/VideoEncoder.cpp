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
#include <string_view>

#include "runtime/capture/LittleEndian.h"
#include "runtime/capture/OutputFile.h"
#include "runtime/capture/ProgressWatch.h"
#include "runtime/dos/StopRequest.h"

extern char** environ;

namespace host {
namespace {

// The show stops at this many frames ahead of the encoder, or at this many bytes of pictures not
// yet sent: a frame that shows the same picture as the one before costs only its sound.
constexpr std::size_t kMostQueuedFrames = 64;
constexpr std::size_t kMostQueuedPictureBytes = 4 << 20;
// x264's frame threads, a fixed number so that a run gives the same bytes on any machine; each
// holds frames of its own, about 3 MB.
constexpr int kEncoderThreads = 4;
// IVF: a 32-byte header, then each frame as its size, its time in frames and the bytes. The
// type is ffmpeg's name for raw RGB, 8 bits a channel.
constexpr std::string_view kIvfSignature = "DKIF";
constexpr std::string_view kRawRgb24 = "RGB\x18";
constexpr std::size_t kIvfHeaderBytes = 32;
// Waiting on ffmpeg, the encoder looks this often whether it is stuck.
constexpr int kLookMs = 50;

void appendText(std::vector<std::uint8_t>& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

std::vector<std::uint8_t> ivfHeader(int width, int height, int framesPerSecond) {
    std::vector<std::uint8_t> header;
    appendText(header, kIvfSignature);
    appendLittleEndian(header, 0, 2);  // version
    appendLittleEndian(header, kIvfHeaderBytes, 2);
    appendText(header, kRawRgb24);
    appendLittleEndian(header, static_cast<std::uint64_t>(width), 2);
    appendLittleEndian(header, static_cast<std::uint64_t>(height), 2);
    // Times count frames: the time base is 1/framesPerSecond, its denominator first.
    appendLittleEndian(header, static_cast<std::uint64_t>(framesPerSecond), 4);
    appendLittleEndian(header, 1, 4);
    appendLittleEndian(header, 0, 4);  // the number of frames, not known while streaming
    appendLittleEndian(header, 0, 4);
    return header;
}

// Sharp scaling, as the window's: the largest whole factor, then smoothed to 4:3. After the
// whole factor the smoothing works on 4:2:0, half the bytes of RGB, and only across the rows
// (mode 13h x3 is already 960 wide), where swscale's fast bilinear gives the same result to
// within a level or two at half the cost. Then every frame that was not sent repeats the one
// before, so the output has exactly the frame rate.
std::string scaleFilter(int width, int height, int outWidth, int outHeight, int framesPerSecond) {
    const int factor = std::max(1, std::min(outWidth / width, outHeight / height));
    const std::string size = std::to_string(outWidth) + ":" + std::to_string(outHeight);
    std::string filter = "scale=" + size + ":flags=bilinear";
    if (factor > 1) {
        filter = "scale=" + std::to_string(width * factor) + ":" + std::to_string(height * factor) +
                 ":flags=neighbor,format=yuv420p,scale=" + size + ":flags=fast_bilinear";
    }
    return filter + ",fps=" + std::to_string(framesPerSecond);
}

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
    segmentFrames_ = 0;
    written_.reset();
    // One thread for the scaling: swscale's own threads, one a core, cost more CPU than they save.
    // Constant quality instead of constant rate factor: x264 then makes no half-size copy of each
    // frame to weigh it, and still spends next to nothing on a frame that repeats the one before.
    // "file:" keeps any name, even one like "-x" or "pipe:1", a plain file name.
    if (!spawn({"ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-y", "-f", "ivf", "-c:v", "rawvideo", "-i",
                "pipe:0", "-filter_threads", "1", "-vf", scaleFilter(width, height, kWidth, kHeight, kFramesPerSecond),
                "-c:v", "libx264", "-preset", "ultrafast", "-qp", "18", "-threads", std::to_string(kEncoderThreads),
                "-pix_fmt", "yuv420p", "-f", "matroska", "file:" + segment},
               true, error)) {
        return false;
    }
    const std::vector<std::uint8_t> header = ivfHeader(width, height, kFramesPerSecond);
    if (!writeAll(header.data(), header.size())) {
        error = "ffmpeg stopped taking the video for " + shownName(path_);
        return false;
    }
    return true;
}

bool VideoEncoder::endSegment() {
    bool failed = false;
    {
        std::lock_guard lock(mutex_);
        failed = failed_;
    }
    // ffmpeg ends the video with the last picture it was given: that picture once more at the
    // last frame, when the frames since it were not sent.
    bool ok = true;
    if (!failed && pictureFd_ >= 0 && written_ && writtenFrame_ + 1 < segmentFrames_) {
        ok = writeFrame(*written_, segmentFrames_ - 1);
    }
    if (pictureFd_ >= 0) ::close(pictureFd_);
    pictureFd_ = -1;
    segmentWidth_ = segmentHeight_ = 0;
    segmentFrames_ = 0;
    written_.reset();
    const bool ended = child_ <= 0 || waitForChild();
    return ended && ok;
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
    const auto full = [this] {
        return queue_.size() >= kMostQueuedFrames || queuedPictureBytes_ >= kMostQueuedPictureBytes;
    };
    // The encoder gives up on a stuck ffmpeg by itself; a stop request does not wait for that.
    while (full() && !failed_ && !rt::stopRequested()) changed_.wait_for(lock, std::chrono::milliseconds(kLookMs));
    if (failed_ || full()) return;
    if (picture && picture != lastQueued_) {
        queuedPictureBytes_ += picture->rgb.size();
        lastQueued_ = picture;
    }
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

bool VideoEncoder::addPicture(const std::shared_ptr<const pc::Image>& picture, std::string& error) {
    if (picture->width != segmentWidth_ || picture->height != segmentHeight_) {
        if (!endSegment() || !startSegment(picture->width, picture->height, error)) return false;
    }
    const std::uint64_t frame = segmentFrames_++;
    // The recorder makes a new picture only when the display changed.
    if (picture == written_) return true;
    written_ = picture;
    writtenFrame_ = frame;
    return writeFrame(*picture, frame);
}

bool VideoEncoder::writeFrame(const pc::Image& picture, std::uint64_t frame) {
    std::vector<std::uint8_t> header;
    appendLittleEndian(header, picture.rgb.size(), 4);
    appendLittleEndian(header, frame, 8);
    return writeAll(header.data(), header.size()) && writeAll(picture.rgb.data(), picture.rgb.size());
}

bool VideoEncoder::writeAll(const std::uint8_t* bytes, std::size_t count) {
    ProgressWatch watch(child_);
    while (count > 0) {
        const ssize_t n = ::write(pictureFd_, bytes, count);
        if (n > 0) {
            watch.progressed();
            bytes += n;
            count -= static_cast<std::size_t>(n);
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
            if (next.picture && next.picture != lastTaken_) {
                queuedPictureBytes_ -= next.picture->rgb.size();
                lastTaken_ = next.picture;
            }
            changed_.notify_all();
            if (failed_) continue;
        }
        // ffmpeg gets the PC's own picture and scales it: a tenth of the bytes through the pipe.
        // A picture of another size (the mode changed) starts a piece of its own.
        bool ok = writeSound(next.sound);
        if (ok && next.picture) {
            std::string error;
            ok = addPicture(next.picture, error);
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
