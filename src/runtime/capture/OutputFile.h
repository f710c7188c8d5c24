#pragma once

#include <cstdio>
#include <string>

namespace host {

// A file written under a temporary name beside its destination and renamed
// into place by commit(), so an interrupted run never leaves a truncated file
// under the requested name. Dropped without commit, the temporary goes away.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Opens the temporary file; false with a message in error when it cannot be written.
    bool open(const std::string& path, std::string& error);
    bool isOpen() const { return file_ != nullptr; }
    std::FILE* get() { return file_; }
    const std::string& path() const { return path_; }

    bool write(const void* data, std::size_t size);
    // Writes at an absolute position (for headers filled in at the end).
    bool writeAt(long position, const void* data, std::size_t size);
    // Flushes, closes and renames; false (and the temporary removed) if any write failed.
    bool commit();
    void discard();

private:
    std::FILE* file_ = nullptr;
    std::string path_;
    std::string temporary_;
    bool failed_ = false;
};

}  // namespace host
