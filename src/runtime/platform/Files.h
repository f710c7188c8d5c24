#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace platform {

// Paths are UTF-8 everywhere in the program; each system's file calls take them as it needs.

enum class FileKind { missing, regular, directory, other };

// Which file a path names, links followed: two paths with one identity are one file.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t file = 0;
    bool operator==(const FileIdentity&) const = default;
};

struct FileStatus {
    FileKind kind = FileKind::missing;
    bool isLink = false;       // the path itself is a symbolic link
    bool discards = false;     // the null device
    FileIdentity identity;     // meaningful unless missing
    std::uint64_t size = 0;    // of a regular file
};

FileStatus statusOf(const std::string& path);

// The program's standard output and the null device by their POSIX names, on every system.
inline constexpr const char* kStandardOutputName = "/dev/stdout";
inline constexpr const char* kNullDeviceName = "/dev/null";

// Where the last folder separator of path is ('/', and on Windows '\' and a drive's ':' too), or npos.
std::size_t lastSeparator(const std::string& path);

std::FILE* openFile(const std::string& path, const char* mode);
// Makes an empty file where there is none: made, or there already, or failed (lastError() says why).
enum class NewFile { made, exists, failed };
NewFile createNewFile(const std::string& path);
// Renames from over to, replacing what to names: one step, never a moment without either.
bool replaceFile(const std::string& from, const std::string& to);
bool removeFile(const std::string& path);
// Flushes the file's bytes to the disk, past the system's caches.
bool syncFile(std::FILE* file);
bool isSeekable(std::FILE* file);
// Flushes the bytes of the file path names to the disk, past the system's caches, as another
// program left them; false when the system says they may not all be there.
bool syncPath(const std::string& path);
// Reads count bytes at an absolute position, files of any size; false unless all were there.
bool readAt(std::FILE* file, std::uint64_t at, void* into, std::size_t count);
// Gives the file open on descriptor fd the permissions of target, when target is a regular file
// (a replacement keeps who may read it); Windows' files have no such mode to keep.
void copyPermissions(const std::string& target, int fd);
// Whether the path could be opened for writing, without opening it.
bool canWrite(const std::string& path);
// Makes one folder; true when it is there afterwards, else false with the reason.
bool makeFolder(const std::string& path, std::string& error);
// Makes the folder and those above it that are missing.
bool makeFolders(const std::string& path, std::string& error);
// The reason of the last failed file call, as the system words it.
std::string lastError();

unsigned long processId();

}  // namespace platform
