#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rt {

// A chapter of a video: its title, from this frame until the next chapter's.
struct VideoChapter {
    std::uint64_t frame = 0;
    std::string title;
};

// Gives the finished video at path its chapters: ffmpeg copies its streams into a file
// beside it with the chapters from an ffmetadata file, which then replaces it. frames: the
// video's length, where the last chapter ends. False when that failed, with a message when ffmpeg could not start.
bool addChapters(const std::string& ffmpeg, const std::string& path, const char* container,
                 const std::vector<VideoChapter>& chapters, std::uint64_t frames, int framesPerSecond,
                 std::string& error);

}  // namespace rt
