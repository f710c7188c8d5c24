/*
 * Picks the file name for a new capture: it creates the folder if needed, scans it for names made
 * of stem, four digits and extension, and continues after the highest number.
 */
#include "runtime/capture/CaptureNumbering.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>

namespace host {
namespace {

constexpr int kNumberDigits = 4;
constexpr int kLastNumber = 9999;

}  // namespace

bool nextCapturePath(const std::string& folder, const std::string& stem, const std::string& extension,
                     std::string& path, std::string& error) {
    // EEXIST also covers a plain file of that name, which the scan below then reports as
    // unreadable.
    if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
        error = "cannot create the folder " + folder + ": " + std::strerror(errno);
        return false;
    }
    int highest = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        // The length test comes first, so the compares and the four digits stay inside the name:
        // image and .png need exactly 13 characters.
        if (name.size() != stem.size() + kNumberDigits + extension.size() || name.compare(0, stem.size(), stem) != 0 ||
            name.compare(name.size() - extension.size(), extension.size(), extension) != 0) {
            continue;
        }
        int number = 0;
        const char* digits = name.data() + stem.size();
        const auto [end, parseError] = std::from_chars(digits, digits + kNumberDigits, number);
        // Parsing stops at the first non-digit, so 12a4 yields 12 but fails the end test.
        if (parseError == std::errc() && end == digits + kNumberDigits) highest = std::max(highest, number);
    }
    if (ec) {
        error = "cannot read the folder " + folder + ": " + ec.message();
        return false;
    }
    // Gaps are not refilled: with 0001 and 0007 present, the search starts at 0008.
    for (int number = highest + 1; number <= kLastNumber; ++number) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%04d", number);
        path = folder + "/" + stem + digits + extension;
        struct stat existing {};
        // A failing stat counts as a free name; a file that appeared since the scan moves the
        // search on.
        if (::stat(path.c_str(), &existing) != 0) return true;
    }
    error = "the folder " + folder + " has no free " + stem + " number left";
    return false;
}

}  // namespace host
