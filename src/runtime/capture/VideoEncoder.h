#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "runtime/capture/VideoChapters.h"
#include "runtime/capture/VideoFrame.h"
#include "runtime/display/VgaOutput.h"
#include "runtime/platform/ChildProcess.h"

namespace rt {

// Turns pictures and sound into a video file with Debian's ffmpeg: 960x720
// (the 4:3 picture, sharp scaling), exactly 70 frames a second, H.264 and AAC
// in .mp4 or .mkv. One ffmpeg, started without a shell, takes both through
// pipes of their own: the frames on its standard input, already scaled and in
// 4:2:0 (ffmpeg's one thread for everything but x264 would spend more on the
// scaling than x264 does on the encoding), and the sound on a second pipe
// (descriptor 3; a named pipe on Windows). Only
// a frame whose picture changed goes through the pipe, stamped with its number
// (IVF); ffmpeg repeats it until the next. A thread of its own writes; the
// show waits for it only where it runs on a clock of its own (headless). What
// is written is the same on every system; the child and its pipes are the
// platform's.
class VideoEncoder {
public:
    enum class Pacing {
        ShowWaits,       // the show stops while the encoder is far behind: every frame is encoded
        ShowNeverWaits,  // real time: far behind, a frame keeps the picture before it, and sound only
    };
    static constexpr int kWidth = 960;
    static constexpr int kHeight = 720;
    static constexpr int kFramesPerSecond = 70;

    VideoEncoder() : frame_(kWidth, kHeight) {}
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    // Where ffmpeg is on PATH; false with a message when it is not installed.
    static bool findFfmpeg(std::string& program, std::string& error);
    // ".mp4" or ".mkv" at the end of path: the container ffmpeg is told to write.
    static const char* containerFor(const std::string& path);

    // Starts ffmpeg writing a temporary file beside path, or path itself when it is not a
    // regular file (a FIFO, a device), as every output is written.
    bool start(const std::string& path, int audioRateHz, std::string& error, Pacing pacing = Pacing::ShowWaits);
    // One frame and the sound made since the last one. Waits when too many are queued, if the
    // pacing says so.
    void addFrame(std::shared_ptr<const pc::Image> picture, std::vector<std::int16_t> sound);
    // The video's chapters, put in once it is complete.
    void setChapters(std::vector<VideoChapter> chapters);
    // No more frames: the rest is written and the file renamed into place in the background.
    void close();
    // Waits until the file is complete; false with a message when it could not be written.
    bool wait(std::string& error);
    // The file is complete or has failed: wait returns at once.
    bool finished() const { return finished_.load(std::memory_order_acquire); }
    const std::string& path() const { return path_; }

private:
    struct Frame {
        std::shared_ptr<const pc::Image> picture;
        std::vector<std::int16_t> sound;
    };
    void run();
    bool addPicture(const std::shared_ptr<const pc::Image>& picture);
    bool writeFrame(std::uint64_t frame);
    bool writeAll(platform::ChildProcess::Pipe pipe, const std::uint8_t* bytes, std::size_t count);
    // Waits until what the pipe took has reached ffmpeg, as long as ffmpeg is at work.
    bool drain(platform::ChildProcess::Pipe pipe);
    void finish();
    // Waits for ffmpeg to end, and stops it once it is stuck: false unless it ended well.
    bool waitForChild();
    void stopChild();
    void removeTemporary();
    bool givenUp();
    void fail(const std::string& message);

    std::string path_;
    std::string target_;     // path with its symlinks followed
    std::string temporary_;  // what ffmpeg writes: path itself when written in place
    bool inPlace_ = false;
    Pacing pacing_ = Pacing::ShowWaits;
    std::string program_;
    platform::ChildProcess child_;
    VideoFrame frame_;
    std::uint64_t frames_ = 0;                  // frames so far, sent or not
    std::shared_ptr<const pc::Image> written_;  // the picture last sent, as frame writtenFrame_
    std::uint64_t writtenFrame_ = 0;
    std::thread worker_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Frame> queue_;
    // The bytes of the pictures queued, each counted once however many frames in a row show it;
    // the pictures last queued and last taken are only compared, never read.
    std::size_t queuedPictureBytes_ = 0;
    std::shared_ptr<const pc::Image> lastQueued_;
    const pc::Image* lastTaken_ = nullptr;
    std::vector<VideoChapter> chapters_;
    bool closing_ = false;
    bool failed_ = false;
    bool done_ = false;
    std::string error_;
    std::atomic<bool> finished_{false};
};

}  // namespace rt
