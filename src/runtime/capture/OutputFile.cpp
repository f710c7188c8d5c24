#include "runtime/capture/OutputFile.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "runtime/platform/Files.h"

namespace rt {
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
    const platform::FileStatus seen = platform::statusOf(path);
    if (seen.kind == platform::FileKind::missing) return d;  // not there yet (or a dangling link): created
    if (seen.kind == platform::FileKind::directory) {
        d.isDirectory = true;
    } else if (seen.kind != platform::FileKind::regular || namesADescriptor(path)) {
        d.inPlace = true;
    } else {
        if (seen.isLink) {
            std::error_code ignored;
            const auto resolved = std::filesystem::canonical(path, ignored);
            if (!ignored) d.target = resolved.string();
        }
    }
    return d;
}

// The longest name one folder entry may have, on every file system the program writes to.
constexpr std::size_t kLongestName = 255;

std::string temporaryBeside(const std::string& target) {
    static std::atomic<unsigned> shortened{0};
    const auto slash = platform::lastSeparator(target);
    const std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string suffix = ".part" + std::to_string(platform::processId());
    if (1 + base.size() + suffix.size() <= kLongestName) return dir + "." + base + suffix;
    // Appended piece by piece: GCC 12 takes "-" + a temporary for a copy that may overlap itself.
    suffix.append("-").append(std::to_string(shortened++));
    return dir + "." + base.substr(0, kLongestName - 1 - suffix.size()) + suffix;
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
    platform::copyPermissions(target, fd);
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
        if (platform::canWrite(path)) return true;
        error = cannotWrite(path, platform::lastError().c_str());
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
    file_ = platform::openFile(d.inPlace ? path : temporary_, "wb");
    if (file_ == nullptr) {
        error = cannotWrite(path, platform::lastError().c_str());
        temporary_.clear();
        return false;
    }
    if (!temporary_.empty()) keepModeOf(target_, ::fileno(file_));
    seekable_ = !d.inPlace || platform::isSeekable(file_);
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
    if (!temporary_.empty() && !platform::syncFile(file_)) fail();
    if (std::fclose(file_) != 0) fail();
    file_ = nullptr;
    if (temporary_.empty()) return !failed_;
    if (!failed_ && !platform::replaceFile(temporary_, target_)) fail();
    if (failed_) platform::removeFile(temporary_);
    return !failed_;
}

void OutputFile::discard() {
    if (file_ == nullptr) return;
    std::fclose(file_);
    file_ = nullptr;
    if (!temporary_.empty()) platform::removeFile(temporary_);
}

}  // namespace rt
