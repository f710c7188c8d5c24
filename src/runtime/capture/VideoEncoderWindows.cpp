#include "runtime/capture/VideoEncoder.h"

#include <cstring>

namespace host {
namespace {

bool endsWith(const std::string& text, const char* suffix) {
    const std::size_t n = std::strlen(suffix);
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

}  // namespace

// The Windows program has no way yet to give ffmpeg the picture and the sound through pipes of
// their own: --record and Ctrl+F7 say so before anything runs.
const char* VideoEncoder::containerFor(const std::string& path) {
    if (endsWith(path, ".mp4")) return "mp4";
    if (endsWith(path, ".mkv")) return "matroska";
    return nullptr;
}

bool VideoEncoder::findFfmpeg(std::string&, std::string& error) {
    error = "recording video is not available in the Windows program";
    return false;
}

VideoEncoder::~VideoEncoder() = default;

bool VideoEncoder::start(const std::string&, int, std::string& error) { return findFfmpeg(program_, error); }

void VideoEncoder::addFrame(std::shared_ptr<const pc::Image>, std::vector<std::int16_t>) {}

void VideoEncoder::close() {}

bool VideoEncoder::wait(std::string& error) {
    error = "recording video is not available in the Windows program";
    return false;
}

}  // namespace host
