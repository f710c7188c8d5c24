#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// A fresh directory under the system's temporary folder, removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    const std::string& dir() const { return dir_; }

private:
    std::string dir_;
};

std::vector<std::string> readLines(const std::string& path);
std::string readFile(const std::string& path);

// The size of a file, or nothing when it is not there.
std::optional<std::uintmax_t> sizeOf(const std::string& path);
// Names in dir that start with a dot: the temporaries of unfinished captures.
std::vector<std::string> hiddenFiles(const std::string& dir);

}  // namespace testing_support
