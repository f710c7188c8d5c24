#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace testing_support {

// Little-endian fields of a file read into a string, as WAV and DRO headers hold them.
inline std::uint16_t le16(const std::string& b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[at]) | static_cast<std::uint8_t>(b[at + 1]) << 8);
}
inline std::uint32_t le32(const std::string& b, std::size_t at) {
    return static_cast<std::uint32_t>(le16(b, at)) | static_cast<std::uint32_t>(le16(b, at + 2)) << 16;
}

}  // namespace testing_support
