#pragma once

#include <string>

namespace host {

// Where the capture keys put their files, in the current folder.
inline constexpr const char* kCaptureFolder = "capture";

// The next numbered name folder/stemNNNN.extension after the highest already
// there (image0001.png, image0002.png, ...), creating the folder if needed.
bool nextCapturePath(const std::string& folder, const std::string& stem, const std::string& extension,
                     std::string& path, std::string& error);

}  // namespace host
