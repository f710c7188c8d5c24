#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rt {

// The fields of the binary formats written here (WAV, DRO, IVF) are little-endian, whatever the machine.
inline void storeLittleEndian(std::uint8_t* at, std::uint64_t value, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Byte by byte at the end: GCC 12 cannot follow a store through the pointer to a resized vector's
// tail and warns of an overflow.
inline void appendLittleEndian(std::vector<std::uint8_t>& out, std::uint64_t value, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace rt
