/*
 * Keeps a copy of the last segment with one CRC for each block, and joins the block CRCs into the
 * CRC of the whole.
 */
#include "runtime/capture/SegmentHash.h"

#include <libdeflate.h>
#include <zlib.h>

#include <cstring>

namespace rt {

SegmentHash::SegmentHash() : appendBlock_(crc32_combine_gen(static_cast<z_off_t>(kBlockBytes))) {
    // The CRCs must match last_ from the start, or a block still all zero on the first call would
    // compare equal and bring in a wrong CRC.
    for (std::size_t block = 0; block < kBlocks; ++block) {
        blockCrcs_[block] = libdeflate_crc32(0, last_.data() + block * kBlockBytes, kBlockBytes);
    }
}

std::uint32_t SegmentHash::crcOf(const std::array<std::uint8_t, 65536>& bytes) {
    unsigned long crc = 0;
    for (std::size_t block = 0; block < kBlocks; ++block) {
        const std::size_t at = block * kBlockBytes;
        if (std::memcmp(bytes.data() + at, last_.data() + at, kBlockBytes) != 0) {
            std::memcpy(last_.data() + at, bytes.data() + at, kBlockBytes);
            blockCrcs_[block] = libdeflate_crc32(0, bytes.data() + at, kBlockBytes);
        }
        // Joined in address order; one operator serves because the blocks are equally long.
        crc = block == 0 ? blockCrcs_[0] : crc32_combine_op(crc, blockCrcs_[block], appendBlock_);
    }
    return static_cast<std::uint32_t>(crc);
}

}  // namespace rt
