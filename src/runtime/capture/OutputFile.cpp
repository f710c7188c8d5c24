#include "runtime/capture/OutputFile.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

OutputFile::~OutputFile() { discard(); }

bool OutputFile::open(const std::string& path, std::string& error) {
    discard();
    path_ = path;
    // The rename at the end could not replace a directory: say so now, before the run.
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) {
        error = "cannot write " + path + ": it is a directory";
        return false;
    }
    const auto slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    temporary_ = dir + "." + base + ".part" + std::to_string(::getpid());
    file_ = std::fopen(temporary_.c_str(), "wb");
    if (file_ == nullptr) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    failed_ = false;
    return true;
}

bool OutputFile::write(const void* data, std::size_t size) {
    if (file_ == nullptr) return false;
    if (size != 0 && std::fwrite(data, 1, size, file_) != size) failed_ = true;
    return !failed_;
}

bool OutputFile::writeAt(long position, const void* data, std::size_t size) {
    if (file_ == nullptr) return false;
    const long here = std::ftell(file_);
    if (std::fseek(file_, position, SEEK_SET) != 0) failed_ = true;
    write(data, size);
    if (std::fseek(file_, here, SEEK_SET) != 0) failed_ = true;
    return !failed_;
}

bool OutputFile::commit() {
    if (file_ == nullptr) return false;
    if (std::fflush(file_) != 0 || ::fsync(::fileno(file_)) != 0) failed_ = true;
    if (std::fclose(file_) != 0) failed_ = true;
    file_ = nullptr;
    if (!failed_ && std::rename(temporary_.c_str(), path_.c_str()) != 0) failed_ = true;
    if (failed_) std::remove(temporary_.c_str());
    return !failed_;
}

void OutputFile::discard() {
    if (file_ == nullptr) return;
    std::fclose(file_);
    file_ = nullptr;
    std::remove(temporary_.c_str());
}

}  // namespace host
