#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/Bytes.h"

namespace testing_support {

// A mono 16-bit PCM WAV file as read back: its header fields and samples.
struct WavFile {
    bool valid = false;
    std::uint16_t format = 0, channels = 0, bits = 0;
    std::uint32_t rate = 0;
    std::vector<std::int16_t> samples;
};

// Reads the canonical 44-byte layout (or any file with "fmt " and "data" chunks).
inline WavFile parseWav(const std::string& bytes) {
    WavFile wav;
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) return wav;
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
            if (size >= 2) std::memcpy(wav.samples.data(), bytes.data() + at + 8, size / 2 * 2);
            wav.valid = haveFormat;
            return wav;
        }
        at += 8 + size + (size & 1);
    }
    return wav;
}

// Where each tone starts: the first sample at least 20 from silence after 200 or more quiet ones.
inline std::vector<std::size_t> toneOnsets(const std::vector<std::int16_t>& samples) {
    constexpr int kLoud = 20;
    constexpr int kQuietBefore = 200;
    std::vector<std::size_t> onsets;
    int quiet = kQuietBefore + 1;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const bool loud = samples[i] >= kLoud || samples[i] <= -kLoud;
        if (loud && quiet > kQuietBefore) onsets.push_back(i);
        quiet = loud ? 0 : quiet + 1;
    }
    return onsets;
}

}  // namespace testing_support
