#pragma once

#include <cstdio>
#include <string>

namespace rt {

// A file written under a temporary name beside its destination and renamed
// into place by commit(), so an interrupted run never leaves a truncated file
// under the requested name. Dropped without commit, the temporary goes away.
// A symlink is followed: the file it names is the one replaced. What is not a
// regular file (a device, a FIFO, /dev/stdout on a pipe) is written in place and
// never renamed over. A file replaced keeps its permission bits; a new one gets the umask's.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Whether path could be written, without touching what is there: for a check before the run.
    static bool probe(const std::string& path, std::string& error);

    // Opens the temporary file; false with a message in error when it cannot be written.
    bool open(const std::string& path, std::string& error);
    bool isOpen() const { return file_ != nullptr; }
    std::FILE* get() { return file_; }
    const std::string& path() const { return path_; }
    // False for a stream written in place (a pipe, a terminal): writeAt cannot go back there.
    bool seekable() const { return seekable_; }

    bool write(const void* data, std::size_t size);
    // Writes at an absolute position (for headers filled in at the end); on a stream that
    // cannot seek it does nothing and says false, without failing the file.
    bool writeAt(long position, const void* data, std::size_t size);
    // Flushes, closes and renames; false (and the temporary removed) if any write failed.
    bool commit();
    void discard();
    // What the system said of the first failure (strerror), after a write or commit said false.
    const std::string& failure() const { return failure_; }

private:
    std::FILE* file_ = nullptr;
    std::string path_;
    std::string target_;     // path with its symlinks followed
    std::string temporary_;  // empty when written in place
    bool failed_ = false;
    bool seekable_ = true;
    std::string failure_;

    void fail();
};

// Gives the file open at fd the permission bits of the file at target, when there is one:
// a temporary about to replace it then keeps what its owner chose.
void keepModeOf(const std::string& target, int fd);

// "could not write NAME: REASON", or without the reason when none is known.
std::string couldNotWrite(const std::string& path, const std::string& reason);

// Where the bytes for an output go, found before anything is opened.
struct OutputDestination {
    std::string target;  // the file to replace, symlinks followed
    bool inPlace = false;  // not a regular file, or a name under /dev or /proc: written as it is
    bool isDirectory = false;
};
OutputDestination outputDestination(const std::string& path);

// ".NAME.partPID" beside target, shortened (and numbered, so two stay apart) when the full form
// would make a legal name too long.
std::string temporaryBeside(const std::string& target);

// A file name as one line of a message: control characters as \xNN.
std::string shownName(const std::string& path);

}  // namespace rt
