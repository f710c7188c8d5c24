/*
 * Writes the 44-byte header first, then the samples as they come, and goes back at the end to fill
 * in the two sizes. open() must succeed before append() has any effect, and commit() takes both
 * sizes from the running count in samples_. That count is held at kMaxSamples, and truncated_
 * remembers that sound was dropped.
 */
#include "runtime/capture/WavWriter.h"

#include <algorithm>
#include <array>
#include <vector>

#include "runtime/capture/LittleEndian.h"
#include "runtime/sound/Opl2Chip.h"

namespace rt {
namespace {

constexpr std::size_t kHeaderBytes = 44;
constexpr long kRiffSizeAt = 4;
constexpr long kDataSizeAt = 40;

void put16(std::uint8_t* at, std::uint16_t v) { rt::storeLittleEndian(at, v, 2); }

void put32(std::uint8_t* at, std::uint32_t v) { rt::storeLittleEndian(at, v, 4); }

}  // namespace

bool WavWriter::open(const std::string& path, std::string& error) {
    if (!file_.open(path, error)) return false;
    samples_ = 0;
    truncated_ = false;
    // A stream that cannot go back for the sizes (a pipe) gets the largest ones, as streamed WAVs do.
    const std::uint32_t unknownSize = file_.seekable() ? 0 : 0xFFFFFFFF;
    std::array<std::uint8_t, kHeaderBytes> header{};
    std::copy_n("RIFF", 4, header.begin());
    // The RIFF size leaves out its own 8-byte chunk start, so a file with no samples has 44 - 8 =
    // 36.
    put32(&header[4], file_.seekable() ? 36 : unknownSize);
    std::copy_n("WAVEfmt ", 8, header.begin() + 8);
    put32(&header[16], 16);  // size of the format block
    put16(&header[20], 1);   // PCM
    put16(&header[22], 1);   // mono
    put32(&header[24], kOplSampleRateHz);
    put32(&header[28], kOplSampleRateHz * 2);  // bytes per second
    put16(&header[32], 2);                     // bytes per frame
    put16(&header[34], 16);                    // bits per sample
    std::copy_n("data", 4, header.begin() + 36);
    put32(&header[40], unknownSize);
    return file_.write(header.data(), header.size());
}

void WavWriter::append(const std::int16_t* samples, std::size_t count) {
    if (!file_.isOpen() || count == 0) return;
    // samples_ never passes kMaxSamples, so the subtraction cannot wrap; once the file is full,
    // count becomes 0.
    if (samples_ + count > kMaxSamples) {
        count = static_cast<std::size_t>(kMaxSamples - samples_);
        truncated_ = true;
    }
    std::vector<std::uint8_t> bytes(count * 2);
    for (std::size_t i = 0; i < count; ++i) put16(&bytes[2 * i], static_cast<std::uint16_t>(samples[i]));
    file_.write(bytes.data(), bytes.size());
    samples_ += count;
}

bool WavWriter::commit(std::string& error) {
    if (!file_.isOpen()) return false;
    // Fits 32 bits even for a full file: 2147483629 samples are 4294967258 bytes, and 36 more
    // still stay below 2^32.
    const auto dataBytes = static_cast<std::uint32_t>(samples_ * 2);
    std::array<std::uint8_t, 4> field{};
    put32(field.data(), dataBytes + 36);
    file_.writeAt(kRiffSizeAt, field.data(), field.size());
    put32(field.data(), dataBytes);
    file_.writeAt(kDataSizeAt, field.data(), field.size());
    const std::string path = file_.path();
    if (!file_.commit()) {
        error = rt::couldNotWrite(path, file_.failure());
        return false;
    }
    // Success with a note: callers must look at the return value, not at whether error is empty.
    if (truncated_) error = rt::shownName(path) + " ends after " + std::to_string(kMaxSamples) + " samples, the most a WAV file holds";
    return true;
}

}  // namespace rt
