/*
 * Finds the user's settings and state folders and reads small files from disk. A folder comes from
 * its XDG variable, else from a fixed path under the home folder, and is empty when no absolute
 * home is known. Reading opens first and then examines the open descriptor, so the file checked is
 * the file read.
 */
#include "runtime/platform/Folders.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

std::string homeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return home;
    // The user database stands in when HOME is unset or relative, as it can be for a service.
    const passwd* user = ::getpwuid(::getuid());
    if (user != nullptr && user->pw_dir != nullptr && user->pw_dir[0] == '/') return user->pw_dir;
    return "";
}

// A relative one is to be ignored, as the XDG base directories say.
std::string baseFolder(const char* variable, const char* underHome) {
    const char* set = std::getenv(variable);
    if (set != nullptr && set[0] == '/') return set;
    const std::string home = homeFolder();
    return home.empty() ? "" : home + underHome;
}

}  // namespace

std::string configFolder() { return baseFolder("XDG_CONFIG_HOME", "/.config"); }

std::string stateFolder() { return baseFolder("XDG_STATE_HOME", "/.local/state"); }

std::optional<std::string> readSmallFile(const std::string& path, std::size_t largest, std::string& problem) {
    // Without O_NONBLOCK, opening a FIFO would wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // A file where a folder of the path should be: that file is not there either.
        if (errno != ENOENT && errno != ENOTDIR) problem = std::strerror(errno);
        return std::nullopt;
    }
    struct stat seen {};
    std::string text;
    if (::fstat(fd, &seen) != 0 || !S_ISREG(seen.st_mode)) {
        problem = "not a regular file";
    } else {
        char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                problem = std::strerror(errno);
                break;
            }
            if (got == 0) break;
            text.append(buffer, static_cast<std::size_t>(got));
            // Checked after each block, so memory stays bounded: with largest at 10000, reading
            // stops at 12288 bytes. Exactly largest bytes still pass.
            if (text.size() > largest) {
                problem = "larger than " + std::to_string(largest) + " bytes";
                break;
            }
        }
    }
    ::close(fd);
    // problem decides the result, so the caller must pass it in empty.
    if (!problem.empty()) return std::nullopt;
    return text;
}

}  // namespace platform
