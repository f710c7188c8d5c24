/*
 * Redirects descriptor 2 into a memory file and later restores it, returning what was caught.
 * Descriptors of -1 mean nothing is held, which makes a second release(), or the destructor's,
 * harmless.
 */
#include "runtime/platform/StderrHold.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>

namespace platform {

StderrHold::StderrHold() {
    held_ = ::memfd_create("loader-stderr", MFD_CLOEXEC);
    if (held_ < 0) return;
    // Earlier buffered messages still go to the real stderr.
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    if (saved_ < 0 || ::dup2(held_, STDERR_FILENO) < 0) {
        if (saved_ >= 0) ::close(saved_);
        ::close(held_);
        saved_ = held_ = -1;
    }
}

StderrHold::~StderrHold() { release(); }

std::string StderrHold::release() {
    std::string text;
    if (saved_ < 0) return text;
    // Buffered text must reach the memory file before the descriptor is switched back.
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    saved_ = -1;
    char block[4096];
    for (off_t at = 0;;) {
        // Reads from an explicit offset, as the writes left the shared file position at the end.
        const ssize_t n = ::pread(held_, block, sizeof block, at);
        if (n <= 0) break;
        text.append(block, static_cast<std::size_t>(n));
        at += n;
    }
    ::close(held_);
    held_ = -1;
    return text;
}

}  // namespace platform
