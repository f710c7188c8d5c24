/*
 * Implements the file calls on POSIX, handing UTF-8 paths to the system unchanged. Failures of the
 * plain calls leave their reason in errno, which lastError() turns into words, so it has to be
 * asked before another call changes errno. The folder functions pass their reason through the
 * error argument instead.
 */
#include "runtime/platform/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace platform {

FileStatus statusOf(const std::string& path) {
    FileStatus status;
    struct stat seen {};
    // stat follows links, so a link whose target is gone counts as missing and isLink stays false.
    if (::stat(path.c_str(), &seen) != 0) return status;
    status.kind = S_ISREG(seen.st_mode) ? FileKind::regular : S_ISDIR(seen.st_mode) ? FileKind::directory : FileKind::other;
    // Told by its device number, not its name: another path or a link leading to the device counts
    // too.
    status.discards = S_ISCHR(seen.st_mode) && seen.st_rdev == makedev(1, 3);
    status.identity = {static_cast<std::uint64_t>(seen.st_dev), static_cast<std::uint64_t>(seen.st_ino)};
    status.size = static_cast<std::uint64_t>(seen.st_size);
    struct stat link {};
    status.isLink = ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
    return status;
}

std::size_t lastSeparator(const std::string& path) { return path.rfind('/'); }

std::FILE* openFile(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

NewFile createNewFile(const std::string& path) {
    // O_EXCL makes the check and the creation one step, so of two programs racing for the name one
    // gets made and the other exists.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return errno == EEXIST ? NewFile::exists : NewFile::failed;
    ::close(fd);
    return NewFile::made;
}

bool replaceFile(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()) == 0; }

bool removeFile(const std::string& path) { return std::remove(path.c_str()) == 0; }

bool syncFile(std::FILE* file) { return ::fsync(::fileno(file)) == 0; }

bool syncPath(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    // close may change errno, and lastError() should tell why the sync failed.
    const int failure = errno;
    ::close(fd);
    errno = failure;
    return synced;
}

bool readAt(std::FILE* file, std::uint64_t at, void* into, std::size_t count) {
    // pread leaves the stream's own position alone; a read cut short by the end of the file counts
    // as failed.
    return ::pread(::fileno(file), into, count, static_cast<off_t>(at)) == static_cast<ssize_t>(count);
}

bool isSeekable(std::FILE* file) { return ::lseek(::fileno(file), 0, SEEK_CUR) != -1; }

void copyPermissions(const std::string& target, int fd) {
    struct stat seen {};
    // The mask drops the file type bits: 0100640 becomes 0640.
    if (::stat(target.c_str(), &seen) == 0 && S_ISREG(seen.st_mode)) ::fchmod(fd, seen.st_mode & 07777);
}

bool canWrite(const std::string& path) { return ::access(path.c_str(), W_OK) == 0; }

bool makeFolder(const std::string& path, std::string& error) {
    if (::mkdir(path.c_str(), 0777) == 0 || errno == EEXIST) return true;
    error = std::strerror(errno);
    return false;
}

bool makeFolders(const std::string& path, std::string& error) {
    std::error_code failure;
    std::filesystem::create_directories(path, failure);
    // Success is judged by the error code, as create_directories also returns false when the
    // folders were there already.
    if (failure) error = failure.message();
    return !failure;
}

std::string lastError() { return std::strerror(errno); }

unsigned long processId() { return static_cast<unsigned long>(::getpid()); }

}  // namespace platform
