#pragma once

#include <cstdint>
#include <string>

#include "runtime/capture/OutputFile.h"

namespace rt {

// A mono 16-bit PCM WAV file at the chip's rate, written as it grows; the
// sizes in the header are filled in by commit().
class WavWriter {
public:
    bool open(const std::string& path, std::string& error);
    bool isOpen() const { return file_.isOpen(); }
    void append(const std::int16_t* samples, std::size_t count);
    std::uint64_t samplesWritten() const { return samples_; }
    // False when the file could not be written completely.
    bool commit(std::string& error);
    // Drops what was written: nothing is left at the path.
    void discard() { file_.discard(); }

    // What the 32-bit size fields of the format can hold (about 12 hours).
    static constexpr std::uint64_t kMaxSamples = (0xFFFFFFFFull - 36) / 2;

private:
    rt::OutputFile file_;
    std::uint64_t samples_ = 0;
    bool truncated_ = false;
};

}  // namespace rt
