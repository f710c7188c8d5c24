#include "runtime/capture/VideoEncoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <initializer_list>
#include <string_view>
#include <thread>

#include "runtime/capture/ContainerEnd.h"
#include "runtime/capture/LittleEndian.h"
#include "runtime/capture/OutputFile.h"
#include "runtime/capture/ProgressWatch.h"
#include "runtime/dos/StopRequest.h"
#include "runtime/platform/Files.h"

namespace rt {
namespace {

// The show stops at this many frames ahead of the encoder, or at this many bytes of pictures not
// yet sent: a frame that shows the same picture as the one before costs only its sound.
constexpr std::size_t kMostQueuedFrames = 64;
constexpr std::size_t kMostQueuedPictureBytes = 512 << 10;
// On real time the show never waits. Pictures for a quarter second of text mode may wait to be
// sent, so that the encoder's thread coming a little late drops none; this far behind (30 s of
// frames, their sound about 3 MB) the encoder cannot keep up at all, and the recording fails.
constexpr std::size_t kMostQueuedPictureBytesRealTime = 16 << 20;
constexpr std::size_t kMostFramesBehindRealTime = 30 * VideoEncoder::kFramesPerSecond;
// x264's frame threads, a fixed number so that a run gives the same bytes on any machine. Each
// holds frames of its own, about 4 MB: three keep the whole recording under 100 MB, and more
// are no faster on a busy machine.
constexpr int kEncoderThreads = 3;
// ffmpeg takes its inputs in time order: it waits for the next frame before it reads sound from
// beyond it, while the sound pipe holds only so much. So the picture goes again after half a
// second unchanged.
constexpr std::uint64_t kMostFramesUnsent = 35;
// IVF: a 32-byte header, then each frame as its size, its number and its bytes; I420 is 4:2:0
// in three planes, Y, Cb, Cr.
constexpr std::string_view kIvfSignature = "DKIF";
constexpr std::string_view kPlanar420 = "I420";
constexpr std::size_t kIvfHeaderBytes = 32;
constexpr std::size_t kIvfFrameHeaderBytes = 12;
// Waiting on ffmpeg, the encoder looks this often whether it is stuck.
constexpr int kLookMs = 50;

void appendText(std::vector<std::uint8_t>& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

std::vector<std::uint8_t> ivfHeader(int width, int height, int framesPerSecond) {
    std::vector<std::uint8_t> header;
    appendText(header, kIvfSignature);
    appendLittleEndian(header, 0, 2);  // version
    appendLittleEndian(header, kIvfHeaderBytes, 2);
    appendText(header, kPlanar420);
    appendLittleEndian(header, static_cast<std::uint64_t>(width), 2);
    appendLittleEndian(header, static_cast<std::uint64_t>(height), 2);
    // Times count frames: the time base is 1/framesPerSecond, its denominator first.
    appendLittleEndian(header, static_cast<std::uint64_t>(framesPerSecond), 4);
    appendLittleEndian(header, 1, 4);
    appendLittleEndian(header, 0, 4);  // the number of frames, not known while streaming
    appendLittleEndian(header, 0, 4);
    return header;
}

// The temporary, empty, with the mode of the file it is to replace: ffmpeg truncates it and
// keeps its mode.
bool createTemporary(const std::string& temporary, const std::string& target) {
    std::FILE* file = platform::openFile(temporary, "wb");
    if (file == nullptr) return false;
    keepModeOf(target, ::fileno(file));
    std::fclose(file);
    return true;
}

// How ffmpeg is told of the pipe it reads the sound from.
std::string soundInput(const platform::ChildProcess::SecondInput& second) {
    return second.descriptor >= 0 ? "pipe:" + std::to_string(second.descriptor) : "file:" + second.path;
}

using Pipe = platform::ChildProcess::Pipe;

}  // namespace

bool VideoEncoder::findFfmpeg(std::string& program, std::string& error) {
    if (const auto found = platform::findOnPath("ffmpeg")) {
        program = *found;
        return true;
    }
    error = "recording video needs ffmpeg, which is not installed (" + platform::howToGetFfmpeg() + ")";
    return false;
}

VideoEncoder::~VideoEncoder() {
    close();
    std::string ignored;
    wait(ignored);
}

bool VideoEncoder::waitForChild() {
    if (!child_.running()) return false;
    ProgressWatch watch(child_);
    for (;;) {
        if (const std::optional<bool> ended = child_.waitEnded(kLookMs)) return *ended;
        if (watch.stuck()) {
            stopChild();
            return false;
        }
    }
}

void VideoEncoder::stopChild() {
    child_.kill();
    std::lock_guard lock(mutex_);
    if (error_.empty()) error_ = "ffmpeg stopped responding; " + shownName(path_) + " was not written";
    failed_ = true;
    changed_.notify_all();
}

void VideoEncoder::fail(const std::string& message) {
    std::lock_guard lock(mutex_);
    failed_ = true;
    if (error_.empty()) error_ = message;
    changed_.notify_all();
}

bool VideoEncoder::start(const std::string& path, int audioRateHz, std::string& error, Pacing pacing) {
    const char* container = containerFor(path);
    if (container == nullptr) {
        error = "'" + path + "' must end in .mp4 or .mkv";
        return false;
    }
    if (!findFfmpeg(program_, error)) return false;
    path_ = path;
    pacing_ = pacing;
    const OutputDestination destination = outputDestination(path);
    if (destination.isDirectory) {
        error = "cannot write " + shownName(path) + ": it is a directory";
        return false;
    }
    inPlace_ = destination.inPlace;
    target_ = destination.target;
    temporary_ = inPlace_ ? path : temporaryBeside(target_);
    // Fail here, before the show, when the folder cannot take the file. A FIFO or a device is
    // not opened to try it: that could block, or be seen by its reader.
    if (inPlace_ ? !platform::canWrite(path) : !createTemporary(temporary_, target_)) {
        error = "cannot write " + shownName(path) + ": " + platform::lastError();
        return false;
    }
    const std::string fps = std::to_string(kFramesPerSecond);
    const char* samples = std::endian::native == std::endian::little ? "s16le" : "s16be";
    // -xerror: an error while writing (a full disk in the trailer) ends ffmpeg with a failure
    // instead of a success.
    std::vector<std::string> args = {"ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-xerror", "-y"};
    // Each input from its first packet on: ffmpeg would otherwise read seconds of one before it
    // opens the other, which the recorder may be waiting to write.
    const auto input = [&args](std::initializer_list<std::string> options) {
        args.insert(args.end(), {"-probesize", "32", "-analyzeduration", "0"});
        args.insert(args.end(), options);
    };
    // Frames read but not yet encoded, 1 MB each: with fewer, ffmpeg runs dry whenever the
    // recorder's thread is a little late, and then sleeps 10 ms before it looks again.
    input({"-thread_queue_size", "3", "-f", "ivf", "-c:v", "rawvideo", "-i", "pipe:0"});
    input({"-f", samples, "-ar", std::to_string(audioRateHz), "-ac", "1", "-i", soundInput(child_.secondInput())});
    // Each frame that was not sent repeats the one before: exactly 70 a second. The fps filter
    // ends with the last frame; ffmpeg's own repeating guesses how long the last one lasts from
    // the gaps before it. Constant quality instead of constant rate factor: x264 then makes no
    // half-size copy of each frame to weigh it. The colours were made with BT.601's matrix, and
    // players are told so.
    args.insert(args.end(), {"-map", "0:v", "-filter_threads", "1", "-vf", "fps=" + fps, "-fps_mode", "passthrough",
                             "-c:v", "libx264", "-preset", "ultrafast", "-qp", "18", "-threads",
                             std::to_string(kEncoderThreads), "-x264-params", "sync-lookahead=0", "-pix_fmt",
                             "yuv420p", "-colorspace", "smpte170m"});
    args.insert(args.end(), {"-map", "1:a", "-c:a", "aac", "-b:a", "160k", "-ar", "48000"});
    // Without bitexact the Matroska muxer gives each file a random identifier. "file:" keeps any
    // name, even one like "-x" or "pipe:1", a plain file name.
    args.insert(args.end(), {"-fflags", "+bitexact", "-f", container, "file:" + temporary_});
    if (!child_.start(program_, args, platform::ChildProcess::Inputs::twoPipes, error)) {
        removeTemporary();
        return false;
    }
    // Into an empty pipe: it does not wait.
    const std::vector<std::uint8_t> header = ivfHeader(kWidth, kHeight, kFramesPerSecond);
    if (!writeAll(Pipe::standardInput, header.data(), header.size())) {
        stopChild();
        child_.closeInputs();
        removeTemporary();
        error = "ffmpeg did not take the video for " + shownName(path);
        return false;
    }
    worker_ = std::thread([this] { run(); });
    return true;
}

void VideoEncoder::addFrame(std::shared_ptr<const pc::Image> picture, std::vector<std::int16_t> sound) {
    std::unique_lock lock(mutex_);
    if (closing_ || !worker_.joinable() || failed_) return;
    if (pacing_ == Pacing::ShowNeverWaits) {
        if (queue_.size() >= kMostFramesBehindRealTime) {
            failed_ = true;
            if (error_.empty()) error_ = "ffmpeg could not keep up; " + shownName(path_) + " was not written";
            changed_.notify_all();
            return;
        }
        // Far behind: the frame shows the picture before it, which costs nothing more.
        if (queuedPictureBytes_ >= kMostQueuedPictureBytesRealTime && picture && lastQueued_) picture = lastQueued_;
    } else {
        const auto full = [this] {
            return queue_.size() >= kMostQueuedFrames || queuedPictureBytes_ >= kMostQueuedPictureBytes;
        };
        // The encoder gives up on a stuck ffmpeg by itself; a stop request does not wait for that.
        while (full() && !failed_ && !rt::stopRequested()) changed_.wait_for(lock, std::chrono::milliseconds(kLookMs));
        if (failed_ || full()) return;
    }
    if (picture && picture != lastQueued_) {
        queuedPictureBytes_ += picture->rgb.size();
        lastQueued_ = picture;
    }
    queue_.push_back({std::move(picture), std::move(sound)});
    changed_.notify_all();
}

void VideoEncoder::setChapters(std::vector<VideoChapter> chapters) {
    std::lock_guard lock(mutex_);
    chapters_ = std::move(chapters);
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

bool VideoEncoder::addPicture(const std::shared_ptr<const pc::Image>& picture) {
    const std::uint64_t frame = frames_++;
    // The recorder makes a new picture only when the display changed; an unchanged one still
    // goes now and then, for ffmpeg to take the sound beyond it.
    if (picture == written_ && frame - writtenFrame_ < kMostFramesUnsent) return true;
    frame_.update(picture);
    written_ = picture;
    writtenFrame_ = frame;
    return writeFrame(frame);
}

bool VideoEncoder::writeFrame(std::uint64_t frame) {
    const std::vector<std::uint8_t>& planes = frame_.planes();
    std::array<std::uint8_t, kIvfFrameHeaderBytes> header{};
    storeLittleEndian(header.data(), planes.size(), 4);
    storeLittleEndian(header.data() + 4, frame, 8);
    return writeAll(Pipe::standardInput, header.data(), header.size()) &&
           writeAll(Pipe::standardInput, planes.data(), planes.size());
}

bool VideoEncoder::writeAll(Pipe pipe, const std::uint8_t* bytes, std::size_t count) {
    if (!child_.running()) return false;
    ProgressWatch watch(child_);
    while (count > 0) {
        const long long n = child_.write(pipe, bytes, count);
        if (n > 0) {
            watch.progressed();
            bytes += n;
            count -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0) return false;
        // The pipe is full: ffmpeg is busy, or stuck, which must not hold up the show. A recording
        // given up on (too far behind) waits for it no longer.
        if (watch.stuck() || givenUp()) {
            stopChild();
            return false;
        }
        child_.waitForRoom(pipe, kLookMs);
    }
    return true;
}

bool VideoEncoder::drain(Pipe pipe) {
    if (!child_.running()) return false;
    ProgressWatch watch(child_);
    while (child_.holdsBack(pipe)) {
        if (watch.stuck()) {
            stopChild();
            return false;
        }
        child_.waitForRoom(pipe, kLookMs);
    }
    return true;
}

void VideoEncoder::finish() {
    bool ok = false;
    {
        std::lock_guard lock(mutex_);
        ok = !failed_ && written_ != nullptr;
    }
    // ffmpeg ends the video with the last frame it was given: the last picture once more as
    // the last frame, when the frames since it were not sent.
    if (ok && writtenFrame_ + 1 < frames_) ok = writeFrame(frames_ - 1);
    if (ok) ok = drain(Pipe::second) && drain(Pipe::standardInput);
    child_.closeInputs();
    const bool ended = child_.running() && waitForChild();
    std::string incomplete;
    // ffmpeg may say nothing of a write that failed late; the file itself must end as its
    // container does, and be on the disk.
    if (ok && ended && !inPlace_) incomplete = containerProblem(temporary_, containerFor(path_));
    std::vector<VideoChapter> chapters;
    {
        std::lock_guard lock(mutex_);
        chapters = chapters_;
        ok = ok && !failed_;
    }
    // A video written in place (a pipe, a device) is a stream: it goes without chapters.
    std::string chapterError;
    if (ok && ended && incomplete.empty() && !inPlace_ &&
        !addChapters(program_, temporary_, containerFor(path_), chapters, frames_, kFramesPerSecond, chapterError)) {
        std::string message = "ffmpeg could not write the chapters of " + shownName(path_);
        if (!chapterError.empty()) message += ": " + chapterError;
        fail(message);
    }
    std::lock_guard lock(mutex_);
    if (!ok || !ended || failed_ || !incomplete.empty()) {
        if (error_.empty()) {
            error_ = incomplete.empty() ? "ffmpeg could not write " + shownName(path_)
                                        : "cannot write " + shownName(path_) + ": " + incomplete;
        }
        removeTemporary();
        return;
    }
    if (!inPlace_ && !platform::replaceFile(temporary_, target_)) {
        error_ = "cannot write " + shownName(path_) + ": " + platform::lastError();
        removeTemporary();
        return;
    }
    done_ = true;
}

bool VideoEncoder::givenUp() {
    std::lock_guard lock(mutex_);
    return failed_;
}

void VideoEncoder::removeTemporary() {
    if (!inPlace_) platform::removeFile(temporary_);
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
            if (next.picture && next.picture.get() != lastTaken_) {
                queuedPictureBytes_ -= next.picture->rgb.size();
                lastTaken_ = next.picture.get();
            }
            changed_.notify_all();
            if (failed_) continue;
        }
        const auto* sound = reinterpret_cast<const std::uint8_t*>(next.sound.data());
        bool ok = writeAll(Pipe::second, sound, next.sound.size() * sizeof(std::int16_t));
        if (ok && next.picture) ok = addPicture(next.picture);
        if (!ok) fail("ffmpeg stopped taking the video for " + shownName(path_));
    }
    finish();
    finished_.store(true, std::memory_order_release);
}

}  // namespace rt
