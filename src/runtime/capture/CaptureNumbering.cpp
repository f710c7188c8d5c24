/*
 * Finds and reserves numbered names for capture files. The folder is listed once to find the
 * highest number in use, then numbers above it are tried until a file could be created for every
 * extension. The creation itself decides who owns a number, so the listing only gives a starting
 * point.
 */
#include "runtime/capture/CaptureNumbering.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

#include "runtime/platform/Files.h"

namespace rt {
namespace {

constexpr int kNumberDigits = 4;
constexpr int kLastNumber = 9999;

// The number of stemNNNN + extension, or 0 for any other name.
int numberIn(const std::string& name, const std::string& stem, const std::string& extension) {
    // The length is compared first, which keeps the subtraction below from wrapping and rules out
    // longer names: for image and .png, image0001.png has the required 13 characters and
    // image0001-raw.png does not.
    if (name.size() != stem.size() + kNumberDigits + extension.size() || name.compare(0, stem.size(), stem) != 0 ||
        name.compare(name.size() - extension.size(), extension.size(), extension) != 0) {
        return 0;
    }
    int number = 0;
    const char* digits = name.data() + stem.size();
    const auto [end, parseError] = std::from_chars(digits, digits + kNumberDigits, number);
    // Parsing stops at the first character that is no digit, so 12a4 ends early and counts as 0.
    return parseError == std::errc() && end == digits + kNumberDigits ? number : 0;
}

}  // namespace

bool reserveCapturePaths(const std::string& folder, const std::string& stem, const std::vector<std::string>& extensions,
                         std::vector<std::string>& paths, std::string& error) {
    if (std::string why; !platform::makeFolder(folder, why)) {
        error = "cannot create the folder " + folder + ": " + why;
        return false;
    }
    int highest = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        // The highest number over all extensions counts, and gaps stay unfilled: with 0001 and
        // 0003 present the search starts at 0004.
        for (const std::string& extension : extensions) highest = std::max(highest, numberIn(name, stem, extension));
    }
    if (ec) {
        error = "cannot read the folder " + folder + ": " + ec.message();
        return false;
    }
    for (int number = highest + 1; number <= kLastNumber; ++number) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%04d", number);
        paths.clear();
        bool taken = false;
        for (const std::string& extension : extensions) {
            const std::string path = folder + "/" + stem + digits + extension;
            const platform::NewFile made = platform::createNewFile(path);
            if (made != platform::NewFile::made) {
                // A name that already exists only moves the search to the next number, while a
                // real failure sets error and ends it below. error must therefore be empty on
                // entry.
                if (made == platform::NewFile::failed) error = "cannot write " + path + ": " + platform::lastError();
                taken = true;
                break;
            }
            paths.push_back(path);
        }
        if (!taken) return true;
        // Gives back the names made for this number before one was refused, so a set is reserved
        // whole or not at all.
        for (const std::string& path : paths) releaseCapturePath(path);
        paths.clear();
        if (!error.empty()) return false;
    }
    error = "the folder " + folder + " has no free " + stem + " number left";
    return false;
}

bool reserveCapturePath(const std::string& folder, const std::string& stem, const std::string& extension,
                        std::string& path, std::string& error) {
    std::vector<std::string> paths;
    if (!reserveCapturePaths(folder, stem, {extension}, paths, error)) return false;
    path = paths.front();
    return true;
}

void releaseCapturePath(const std::string& path) {
    const platform::FileStatus seen = platform::statusOf(path);
    // A link stays as well, whatever its size.
    if (!seen.isLink && seen.kind == platform::FileKind::regular && seen.size == 0) platform::removeFile(path);
}

}  // namespace rt
