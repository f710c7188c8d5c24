#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "runtime/display/VgaOutput.h"

namespace host {

// Turns pictures and sound into a video file with Debian's ffmpeg: 960x720
// (the 4:3 picture, sharp scaling), exactly 70 frames a second, H.264 and AAC
// in .mp4 or .mkv. ffmpeg runs without a shell, reads the PC's own pictures
// (320x200 or 720x400) on its standard input and scales them, one piece of video
// for each picture size; the sound goes to a file beside them and is put together
// with the pieces once they are complete (one pipe: ffmpeg cannot stop reading one
// input while it waits for the other). Only a picture that changed goes through
// the pipe, stamped with its frame (IVF), and ffmpeg repeats it until the next.
// A thread of its own writes, so the show waits only when it is far ahead.
class VideoEncoder {
public:
    static constexpr int kWidth = 960;
    static constexpr int kHeight = 720;
    static constexpr int kFramesPerSecond = 70;

    VideoEncoder() = default;
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    // Where ffmpeg is on PATH; false with a message when it is not installed.
    static bool findFfmpeg(std::string& program, std::string& error);
    // ".mp4" or ".mkv" at the end of path: the container ffmpeg is told to write.
    static const char* containerFor(const std::string& path);

    // Starts ffmpeg writing a temporary file beside path.
    bool start(const std::string& path, int audioRateHz, std::string& error);
    // One frame and the sound made since the last one. Waits when too many are queued.
    void addFrame(std::shared_ptr<const pc::Image> picture, std::vector<std::int16_t> sound);
    // No more frames: the rest is written and the file renamed into place in the background.
    void close();
    // Waits until the file is complete; false with a message when it could not be written.
    bool wait(std::string& error);
    const std::string& path() const { return path_; }

private:
    struct Frame {
        std::shared_ptr<const pc::Image> picture;
        std::vector<std::int16_t> sound;
    };
    void run();
    bool addPicture(const std::shared_ptr<const pc::Image>& picture, std::string& error);
    bool writeFrame(const pc::Image& picture, std::uint64_t frame);
    bool writeAll(const std::uint8_t* bytes, std::size_t count);
    bool writeSound(const std::vector<std::int16_t>& sound);
    void finishProcess();
    bool startSegment(int width, int height, std::string& error);
    bool endSegment();
    bool spawn(const std::vector<std::string>& args, bool picturesOnStdin, std::string& error);
    // Waits for ffmpeg to end, and stops it once it is stuck: false unless it ended well.
    bool waitForChild();
    void stopChild();
    void removeTemporaries();

    std::string path_;
    std::string temporary_;
    std::string program_;
    std::string stem_;                   // the temporaries' common start
    std::vector<std::string> segments_;  // the pictures alone, a piece for each picture size
    std::string segmentList_;            // the pieces in order, for ffmpeg to join
    int segmentWidth_ = 0;
    int segmentHeight_ = 0;
    std::uint64_t segmentFrames_ = 0;
    std::shared_ptr<const pc::Image> written_;  // the picture last sent, at frame writtenFrame_
    std::uint64_t writtenFrame_ = 0;
    std::string soundFile_;     // 16-bit mono samples at audioRateHz
    int audioRateHz_ = 0;
    pid_t child_ = -1;
    int pictureFd_ = -1;
    std::FILE* sound_ = nullptr;
    std::thread worker_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Frame> queue_;
    std::size_t queuedPictureBytes_ = 0;  // counting each picture once, however many frames show it
    std::shared_ptr<const pc::Image> lastQueued_;
    std::shared_ptr<const pc::Image> lastTaken_;
    bool closing_ = false;
    bool failed_ = false;
    bool done_ = false;
    std::string error_;
};

}  // namespace host
