/*
 * Implements the file calls on Windows, converting UTF-8 paths to the wide form that systemPath
 * prepares. The POSIX names of standard output and the null device have no meaning to the system,
 * so they are recognised first where a function supports them. Win32 calls report through
 * GetLastError while lastError() reads errno, so several functions translate one into the other
 * before they return. The folder functions give their reason through the error argument.
 */
#include "runtime/platform/Files.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "runtime/platform/Text.h"

namespace platform {
namespace {

// Past this length a path goes to the wide calls in its \\?\ form, which has no MAX_PATH limit.
constexpr std::size_t kLongPath = 240;
// Standard output has no file index of its own when it is a console or a pipe: one of ours.
constexpr FileIdentity kStandardOutputIdentity{~std::uint64_t{0}, 1};

bool isStandardOutput(const std::string& path) { return path == kStandardOutputName; }

bool isNullDevice(const std::string& path) {
    // Compared without case, as Windows treats its device names.
    return path == kNullDeviceName || _stricmp(path.c_str(), "NUL") == 0 || _stricmp(path.c_str(), "\\\\.\\NUL") == 0;
}

bool isAbsoluteDrivePath(const std::wstring& path) {
    // The size check keeps path[2] in range. C:\a and C:/a match; C:a does not, since it is
    // relative to the drive's current folder.
    return path.size() > 2 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/');
}

std::wstring systemPath(const std::string& path) {
    if (isNullDevice(path)) return L"NUL";
    std::wstring wide = wideOf(path);
    if (wide.size() < kLongPath || !isAbsoluteDrivePath(wide)) return wide;
    for (auto& ch : wide) {
        if (ch == L'/') ch = L'\\';
    }
    return L"\\\\?\\" + wide;
}

}  // namespace

FileStatus statusOf(const std::string& path) {
    FileStatus status;
    if (isStandardOutput(path)) {
        status.kind = FileKind::other;
        status.identity = kStandardOutputIdentity;
        return status;
    }
    if (isNullDevice(path)) {
        status.kind = FileKind::other;
        // The identity stays zero here, so callers have to tell the null device by discards.
        status.discards = true;
        return status;
    }
    const std::wstring wide = systemPath(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return status;
    status.isLink = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    // Opened for nothing but its attributes: neither blocks nor is blocked by another program's use.
    HANDLE handle = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    // The attributes could be read but the file not opened: identity and size stay zero, and
    // anything but a folder is reported as other.
    if (handle == INVALID_HANDLE_VALUE) {
        status.kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::directory : FileKind::other;
        return status;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(handle, &info)) {
        // The system gives index and size in 32-bit halves: a high half of 1 and a low half of 5
        // make 4294967301.
        status.identity = {info.dwVolumeSerialNumber,
                           (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
        status.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        status.kind = FileKind::directory;
    } else {
        status.kind = GetFileType(handle) == FILE_TYPE_DISK ? FileKind::regular : FileKind::other;
    }
    CloseHandle(handle);
    return status;
}

std::size_t lastSeparator(const std::string& path) { return path.find_last_of("/\\:"); }

std::FILE* openFile(const std::string& path, const char* mode) {
    if (isStandardOutput(path)) {
        // What is already buffered in stdout has to come out before what the new stream writes.
        std::fflush(stdout);
        // A duplicate, so that closing the returned stream leaves the program's stdout open.
        const int fd = _dup(_fileno(stdout));
        if (fd < 0) return nullptr;
        _setmode(fd, _O_BINARY);
        std::FILE* file = _fdopen(fd, mode);
        // The stream owns the descriptor only once _fdopen has succeeded; until then it must be
        // closed here.
        if (file == nullptr) _close(fd);
        return file;
    }
    return _wfopen(systemPath(path).c_str(), wideOf(mode).c_str());
}

NewFile createNewFile(const std::string& path) {
    // CREATE_NEW fails when the name is taken, so checking and creating are one step.
    const HANDLE file = CreateFileW(systemPath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        return NewFile::made;
    }
    if (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS) return NewFile::exists;
    // Reduced to two reasons for lastError(): access denied, or a general input/output error.
    errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
    return NewFile::failed;
}

bool replaceFile(const std::string& from, const std::string& to) {
    // Write-through makes the call return only after the move has reached the disk.
    if (MoveFileExW(systemPath(from).c_str(), systemPath(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return true;
    }
    errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
    return false;
}

bool removeFile(const std::string& path) { return _wremove(systemPath(path).c_str()) == 0; }

bool syncFile(std::FILE* file) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    return handle != INVALID_HANDLE_VALUE && FlushFileBuffers(handle);
}

bool syncPath(const std::string& path) {
    // FlushFileBuffers needs a handle with write access, though nothing is written here;
    // OPEN_EXISTING keeps a missing file from being created.
    const HANDLE file = CreateFileW(systemPath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const bool synced = file != INVALID_HANDLE_VALUE && FlushFileBuffers(file);
    // Taken before CloseHandle, which could replace the last error.
    if (!synced) errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    return synced;
}

bool readAt(std::FILE* file, std::uint64_t at, void* into, std::size_t count) {
    // Goes through the stream, so its position moves: after a full read it stands at at + count.
    return _fseeki64(file, static_cast<__int64>(at), SEEK_SET) == 0 && std::fread(into, 1, count, file) == count;
}

bool isSeekable(std::FILE* file) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    // Asks for the handle's type, since a seek on a pipe or console may not report failure.
    return handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_DISK;
}

void copyPermissions(const std::string&, int) {}

bool canWrite(const std::string& path) {
    if (isStandardOutput(path) || isNullDevice(path)) return true;
    // Mode 2 asks for write permission.
    return _waccess(systemPath(path).c_str(), 2) == 0;
}

bool makeFolder(const std::string& path, std::string& error) {
    if (CreateDirectoryW(systemPath(path).c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) return true;
    error = GetLastError() == ERROR_PATH_NOT_FOUND ? "no such folder above it" : "access denied";
    return false;
}

bool makeFolders(const std::string& path, std::string& error) {
    std::error_code failure;
    // Built from the wide string: a narrow one would be read in the ANSI code page, not as UTF-8.
    std::filesystem::create_directories(std::filesystem::path(systemPath(path)), failure);
    if (failure) error = failure.message();
    return !failure;
}

std::string lastError() { return std::strerror(errno); }

unsigned long processId() { return GetCurrentProcessId(); }

}  // namespace platform
