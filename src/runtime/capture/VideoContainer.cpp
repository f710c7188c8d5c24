/*
 * Chooses ffmpeg's container name by the end of the path, case included: "a.MP4" gives nullptr,
 * which VideoEncoder::start turns into an error.
 */
#include "runtime/capture/VideoEncoder.h"

#include <cstring>

namespace rt {
namespace {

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

}  // namespace rt
