/*
 * Checks that a finished video file ends where its own structure says it does. The file is synced
 * and opened, then its size is compared with the lengths stored in its headers, by one walk for
 * MP4 and another for Matroska. Only headers are read, never the media data, so the cost hardly
 * depends on the file's length.
 */
#include "runtime/capture/ContainerEnd.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>

#include "runtime/platform/Files.h"

namespace rt {
namespace {

constexpr std::uint32_t kEbmlHeaderId = 0x1A45DFA3;
constexpr std::uint32_t kSegmentId = 0x18538067;
constexpr std::size_t kLongestVint = 8;
constexpr const char* kUnfinished = "the file ends before its container does (the disk may be full)";

class Reader {
public:
    explicit Reader(std::FILE* file) : file_(file) {}
    bool read(std::uint64_t at, std::uint8_t* into, std::size_t count) const {
        return platform::readAt(file_, at, into, count);
    }

private:
    // Borrowed: containerProblem opens the file and closes it after the check.
    std::FILE* file_;
};

std::uint64_t bigEndian(const std::uint8_t* bytes, std::size_t count) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < count; ++i) value = value << 8 | bytes[i];
    return value;
}

// An EBML variable-length number at `at`: its length is the count of leading zero bits of the
// first byte plus one. An ID keeps its marker bit, a size does not; a size of all ones is unknown.
struct Vint {
    std::uint64_t value = 0;
    std::size_t length = 0;
    bool unknown = false;
};

std::optional<Vint> vintAt(const Reader& in, std::uint64_t at, bool keepMarker) {
    std::array<std::uint8_t, kLongestVint> bytes{};
    // A first byte of 0 would mean a length above 8, and __builtin_clz has no defined result for
    // 0.
    if (!in.read(at, bytes.data(), 1) || bytes[0] == 0) return std::nullopt;
    Vint v;
    // The byte is widened to 32 bits, hence the 24: 0x1A has 27 leading zeros there, which gives a
    // length of 4.
    v.length = static_cast<std::size_t>(__builtin_clz(bytes[0]) - 24 + 1);
    if (!in.read(at, bytes.data(), v.length)) return std::nullopt;
    const std::uint64_t raw = bigEndian(bytes.data(), v.length);
    // The marker sits just above the 7 value bits each byte contributes. For one byte it is 0x80,
    // so 0x85 is size 5 and 0xFF is the unknown size.
    const std::uint64_t marker = std::uint64_t{1} << (7 * v.length);
    v.value = keepMarker ? raw : raw & (marker - 1);
    v.unknown = !keepMarker && v.value == marker - 1;
    return v;
}

bool matroskaIsWhole(const Reader& in, std::uint64_t fileBytes) {
    std::uint64_t at = 0;
    for (const std::uint32_t expected : {kEbmlHeaderId, kSegmentId}) {
        const auto id = vintAt(in, at, true);
        if (!id || id->value != expected) return false;
        const auto size = vintAt(in, at + id->length, false);
        // An unknown size leaves no end to compare with, so it counts as unfinished.
        if (!size || size->unknown) return false;
        at += id->length + size->length;
        // The segment must reach the file's end exactly; bytes after it fail the check too.
        if (expected == kSegmentId) return at + size->value == fileBytes;
        at += size->value;
    }
    return false;
}

// Hops from box to box by their sizes. Boxes of 24, 40 and 36 bytes fill a file of 100, and a last
// box claiming 37 would be refused.
bool mp4IsWhole(const Reader& in, std::uint64_t fileBytes) {
    bool index = false;
    std::uint64_t at = 0;
    while (at < fileBytes) {
        std::array<std::uint8_t, 16> header{};
        if (!in.read(at, header.data(), 8)) return false;
        std::uint64_t size = bigEndian(header.data(), 4);
        // A 32-bit size of 1 means the real size follows the type as 64 bits.
        if (size == 1) {
            if (!in.read(at + 8, header.data() + 8, 8)) return false;
            size = bigEndian(header.data() + 8, 8);
        }
        // A size of 0 ("to the end") is what a box has before the muxer has gone back for it.
        if (size < 8 || size > fileBytes - at) return false;
        if (std::memcmp(header.data() + 4, "moov", 4) == 0) index = true;
        at += size;
    }
    // An empty file skips the loop and fails here for want of an index.
    return index && at == fileBytes;
}

}  // namespace

std::string containerProblem(const std::string& path, const char* container) {
    if (!platform::syncPath(path)) return platform::lastError();
    std::FILE* file = platform::openFile(path, "rb");
    if (file == nullptr) return platform::lastError();
    const Reader in(file);
    const std::uint64_t bytes = platform::statusOf(path).size;
    // Every container name but mp4 is checked as Matroska.
    const bool whole = std::strcmp(container, "mp4") == 0 ? mp4IsWhole(in, bytes) : matroskaIsWhole(in, bytes);
    std::fclose(file);
    return whole ? std::string() : kUnfinished;
}

}  // namespace rt
