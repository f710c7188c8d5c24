#pragma once

#include <string>
#include <vector>

namespace rt {

// Where the capture keys put their files, in the current folder.
inline constexpr const char* kCaptureFolder = "capture";

// Takes the next number after the highest already in folder for the names stemNNNN + each of
// extensions (image0001.png and image0001-raw.png, ...), creating the folder if needed. Each name
// is reserved at once as an empty file made only if none was there, so no other capture, of this
// program or another one writing into the same folder, can take the number until it is released.
// paths: the names, in the order of extensions.
bool reserveCapturePaths(const std::string& folder, const std::string& stem, const std::vector<std::string>& extensions,
                         std::vector<std::string>& paths, std::string& error);
bool reserveCapturePath(const std::string& folder, const std::string& stem, const std::string& extension,
                        std::string& path, std::string& error);

// Gives a reserved name back when its capture was not written: the empty file goes, anything
// written there since stays.
void releaseCapturePath(const std::string& path);

}  // namespace rt
