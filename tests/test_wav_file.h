/*
 * Reads a WAV file held in a string into its header fields and samples. parseWav walks the chunks
 * with the little-endian readers and stops at the first "data" chunk; callers check valid before
 * trusting the rest.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace sound_testing {

// A mono 16-bit PCM WAV file as read back: its header fields and samples.
struct WavFile {
    // Stays false on each early return, even when the format fields are already filled in.
    bool valid = false;
    std::uint16_t format = 0, channels = 0, bits = 0;
    std::uint32_t rate = 0;
    std::vector<std::int16_t> samples;
};

// Needs four bytes from at on. The top byte is widened before its shift, as 0x80 or more would not
// fit a signed int. Bytes 34 C2 00 00 give 49,716.
inline std::uint32_t le32(const std::string& b, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at]) | static_cast<std::uint8_t>(b[at + 1]) << 8 |
                                      static_cast<std::uint8_t>(b[at + 2]) << 16 |
                                      static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 3])) << 24);
}
inline std::uint16_t le16(const std::string& b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[at]) | static_cast<std::uint8_t>(b[at + 1]) << 8);
}

// Reads the canonical 44-byte layout (or any file with "fmt " and "data" chunks).
inline WavFile parseWav(const std::string& bytes) {
    WavFile wav;
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) return wav;
    // The RIFF size leaves out its own 8-byte header, so a 244-byte file must say 236.
    if (le32(bytes, 4) != bytes.size() - 8) return wav;
    std::size_t at = 12;
    bool haveFormat = false;
    while (at + 8 <= bytes.size()) {
        const std::string id = bytes.substr(at, 4);
        const std::uint32_t size = le32(bytes, at + 4);
        if (at + 8 + size > bytes.size()) return wav;
        if (id == "fmt ") {
            wav.format = le16(bytes, at + 8);
            wav.channels = le16(bytes, at + 10);
            wav.rate = le32(bytes, at + 12);
            wav.bits = le16(bytes, at + 22);
            haveFormat = true;
        } else if (id == "data") {
            wav.samples.resize(size / 2);
            // Copies whole samples only, dropping an odd last byte; the host must be little-endian
            // too.
            if (size >= 2) std::memcpy(wav.samples.data(), bytes.data() + at + 8, size / 2 * 2);
            wav.valid = haveFormat;
            return wav;
        }
        // Chunks are padded to an even length: a size of 5 advances by 14.
        at += 8 + size + (size & 1);
    }
    return wav;
}

}  // namespace sound_testing
