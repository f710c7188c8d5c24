#include "runtime/capture/VideoEncoder.h"

namespace rt {

// The Windows program has no way yet to give ffmpeg the picture and the sound through pipes of
// their own: --record and Ctrl+F7 say so before anything runs.
bool VideoEncoder::findFfmpeg(std::string&, std::string& error) {
    error = "recording video is not available in the Windows program";
    return false;
}

VideoEncoder::~VideoEncoder() = default;

bool VideoEncoder::start(const std::string&, int, std::string& error, Pacing) { return findFfmpeg(program_, error); }

void VideoEncoder::addFrame(std::shared_ptr<const pc::Image>, std::vector<std::int16_t>) {}

void VideoEncoder::setChapters(std::vector<VideoChapter>) {}

void VideoEncoder::close() {}

bool VideoEncoder::wait(std::string& error) {
    error = "recording video is not available in the Windows program";
    return false;
}

}  // namespace rt
