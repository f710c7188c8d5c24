#pragma once

#include <array>
#include <cstdint>

namespace rt {

// The CRC-32 of the 65,536-byte graphics segment at every Delay, recomputed only for the
// blocks that changed since the last one: a frame of the show touches few of them.
class SegmentHash {
public:
    SegmentHash();
    std::uint32_t crcOf(const std::array<std::uint8_t, 65536>& bytes);

private:
    static constexpr std::size_t kBlockBytes = 4096;
    static constexpr std::size_t kBlocks = 65536 / kBlockBytes;

    std::array<std::uint8_t, 65536> last_{};
    std::array<std::uint32_t, kBlocks> blockCrcs_{};
    unsigned long appendBlock_ = 0;  // zlib's operator that appends a block's CRC to another
};

}  // namespace rt
