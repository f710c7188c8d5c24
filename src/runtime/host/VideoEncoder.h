#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "runtime/pc/VgaOutput.h"

namespace host {

// Turns pictures and sound into a video file with Debian's ffmpeg: 960x720
// (the 4:3 picture three times over), exactly 70 frames a second, H.264 and AAC
// in .mp4 or .mkv. ffmpeg runs without a shell, reading the pictures on its
// standard input and the sound on descriptor 3; a thread of its own scales
// and writes, so the show waits only when it is far ahead.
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
    void takeQueuedSound();
    bool writeFrame(const std::uint8_t* picture, std::size_t pictureBytes, bool flushSound);
    void finishProcess();

    std::string path_;
    std::string temporary_;
    pid_t child_ = -1;
    int pictureFd_ = -1;
    int soundFd_ = -1;
    std::thread worker_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Frame> queue_;
    std::vector<std::int16_t> sound_;  // taken from the queue, not yet written
    std::size_t soundSent_ = 0;  // bytes of sound_ already written
    bool closing_ = false;
    bool failed_ = false;
    bool done_ = false;
    std::string error_;
};

}  // namespace host
