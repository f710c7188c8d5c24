#include "runtime/capture/OutputFile.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace host {
namespace {

// /dev/stdout, /dev/fd/N and /proc/self/fd/N stand for a descriptor the program was given:
// written in place, whatever file is open behind it.
bool namesADescriptor(const std::string& path) { return path.rfind("/dev/", 0) == 0 || path.rfind("/proc/", 0) == 0; }

std::string cannotWrite(const std::string& path, const char* why) {
    return "cannot write " + shownName(path) + ": " + why;
}

}  // namespace

OutputDestination outputDestination(const std::string& path) {
    OutputDestination d;
    d.target = path;
    struct stat seen {};
    if (::stat(path.c_str(), &seen) != 0) return d;  // not there yet (or a dangling link): created
    if (S_ISDIR(seen.st_mode)) {
        d.isDirectory = true;
    } else if (!S_ISREG(seen.st_mode) || namesADescriptor(path)) {
        d.inPlace = true;
    } else {
        struct stat link {};
        if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
            std::error_code ignored;
            const auto resolved = std::filesystem::canonical(path, ignored);
            if (!ignored) d.target = resolved.string();
        }
    }
    return d;
}

std::string temporaryBeside(const std::string& target) {
    static std::atomic<unsigned> shortened{0};
    const auto slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string suffix = ".part" + std::to_string(::getpid());
    if (1 + base.size() + suffix.size() <= NAME_MAX) return dir + "." + base + suffix;
    // Appended piece by piece: GCC 12 takes "-" + a temporary for a copy that may overlap itself.
    suffix.append("-").append(std::to_string(shortened++));
    return dir + "." + base.substr(0, NAME_MAX - 1 - suffix.size()) + suffix;
}

std::string shownName(const std::string& path) {
    std::string line;
    for (const char ch : path) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte >= 0x20 && byte != 0x7F) {
            line += ch;
            continue;
        }
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
        line += escaped;
    }
    return line;
}

void keepModeOf(const std::string& target, int fd) {
    struct stat seen {};
    if (::stat(target.c_str(), &seen) == 0 && S_ISREG(seen.st_mode)) ::fchmod(fd, seen.st_mode & 07777);
}

std::string couldNotWrite(const std::string& path, const std::string& reason) {
    std::string text = "could not write " + shownName(path);
    if (!reason.empty()) text += ": " + reason;
    return text;
}

OutputFile::~OutputFile() { discard(); }

void OutputFile::fail() {
    if (!failed_) failure_ = std::strerror(errno);
    failed_ = true;
}

bool OutputFile::probe(const std::string& path, std::string& error) {
    const OutputDestination d = outputDestination(path);
    if (d.isDirectory) {
        error = cannotWrite(path, "it is a directory");
        return false;
    }
    if (d.inPlace) {
        // Opening a FIFO or a device to try it could block or be seen by its reader.
        if (::access(path.c_str(), W_OK) == 0) return true;
        error = cannotWrite(path, std::strerror(errno));
        return false;
    }
    OutputFile trial;
    if (!trial.open(path, error)) return false;
    trial.discard();
    return true;
}

bool OutputFile::open(const std::string& path, std::string& error) {
    discard();
    path_ = path;
    const OutputDestination d = outputDestination(path);
    // The rename at the end could not replace a directory: say so now, before the run.
    if (d.isDirectory) {
        error = cannotWrite(path, "it is a directory");
        return false;
    }
    temporary_ = d.inPlace ? std::string() : temporaryBeside(d.target);
    target_ = d.target;
    file_ = std::fopen(d.inPlace ? path.c_str() : temporary_.c_str(), "wb");
    if (file_ == nullptr) {
        error = cannotWrite(path, std::strerror(errno));
        temporary_.clear();
        return false;
    }
    if (!temporary_.empty()) keepModeOf(target_, ::fileno(file_));
    seekable_ = !d.inPlace || ::lseek(::fileno(file_), 0, SEEK_CUR) != -1;
    failed_ = false;
    failure_.clear();
    return true;
}

bool OutputFile::write(const void* data, std::size_t size) {
    if (file_ == nullptr) return false;
    if (size != 0 && std::fwrite(data, 1, size, file_) != size) fail();
    return !failed_;
}

bool OutputFile::writeAt(long position, const void* data, std::size_t size) {
    if (file_ == nullptr || !seekable_) return false;
    const long here = std::ftell(file_);
    if (std::fseek(file_, position, SEEK_SET) != 0) fail();
    write(data, size);
    if (std::fseek(file_, here, SEEK_SET) != 0) fail();
    return !failed_;
}

bool OutputFile::commit() {
    if (file_ == nullptr) return false;
    if (std::fflush(file_) != 0) fail();
    // A device or a pipe has nothing to sync, and may say so with an error.
    if (!temporary_.empty() && ::fsync(::fileno(file_)) != 0) fail();
    if (std::fclose(file_) != 0) fail();
    file_ = nullptr;
    if (temporary_.empty()) return !failed_;
    if (!failed_ && std::rename(temporary_.c_str(), target_.c_str()) != 0) fail();
    if (failed_) std::remove(temporary_.c_str());
    return !failed_;
}

void OutputFile::discard() {
    if (file_ == nullptr) return;
    std::fclose(file_);
    file_ = nullptr;
    if (!temporary_.empty()) std::remove(temporary_.c_str());
}

}  // namespace host
