/*
 * Gives tests a scratch directory that lasts as long as its TempDir object, and small readers for
 * files and directories. The two content readers return nothing for a file that cannot be opened,
 * while sizeOf tells that case from an empty file.
 */
#include "support/Files.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace testing_support {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "loader-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the X characters in place, so pattern then holds the
    // real path.
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    dir_ = pattern;
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

std::vector<std::string> readLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string readFile(const std::string& path) {
    // Binary mode keeps each byte as stored, which the size and offset checks on captures rely on.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::optional<std::uintmax_t> sizeOf(const std::string& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error) return std::nullopt;
    return size;
}

std::vector<std::string> hiddenFiles(const std::string& dir) {
    std::vector<std::string> names;
    // The iterator leaves out "." and "..", and its order is unspecified.
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.front() == '.') names.push_back(name);
    }
    return names;
}

}  // namespace testing_support
