#pragma once

#include <string>

namespace rt {

// Whether a video file ffmpeg says it wrote is whole: on the disk, and ending where its
// container says it ends (Matroska: the segment's size, filled in last; MP4: top-level boxes
// that reach the file's end exactly, the index among them). Empty when it is, else why not.
std::string containerProblem(const std::string& path, const char* container);

}  // namespace rt
