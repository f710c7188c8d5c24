// The trace's CRC of the graphics segment, recomputed block by block, against zlib's over
// the whole segment: after single bytes, whole blocks, the last byte and nothing at all.
#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <random>

#include "runtime/capture/SegmentHash.h"

namespace {

std::uint32_t wholeCrc(const std::array<std::uint8_t, 65536>& bytes) {
    return static_cast<std::uint32_t>(::crc32(::crc32(0L, Z_NULL, 0), bytes.data(), static_cast<uInt>(bytes.size())));
}

}  // namespace

TEST(SegmentHash, EqualsTheCrcOfTheWholeSegmentAfterAnyChange) {
    rt::SegmentHash hash;
    std::array<std::uint8_t, 65536> bytes{};
    EXPECT_EQ(hash.crcOf(bytes), wholeCrc(bytes)) << "all zeros, nothing changed yet";
    std::mt19937 random(1234);
    for (int step = 0; step < 300; ++step) {
        switch (step % 4) {
            case 0: bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random()); break;
            case 1:
                for (std::size_t i = 4096 * (random() % 16); i % 4096 != 4095; ++i) bytes[i] ^= 0x5A;
                break;
            case 2: bytes[65535] = static_cast<std::uint8_t>(step); break;
            case 3: break;  // unchanged since the last Delay
        }
        ASSERT_EQ(hash.crcOf(bytes), wholeCrc(bytes)) << "step " << step;
    }
}
