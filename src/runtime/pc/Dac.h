#pragma once

#include <array>
#include <cstdint>

namespace pc {

// The VGA's 256 colour registers behind ports 3C7h/3C8h/3C9h, 6-bit values.
struct Dac {
    using Rgb = std::array<std::uint8_t, 3>;
    std::array<Rgb, 256> colours{};
    std::uint8_t writeIndex = 0;
    std::uint8_t readIndex = 0;
    int writeComponent = 0;
    int readComponent = 0;

    void selectWrite(std::uint8_t index) {
        writeIndex = index;
        writeComponent = 0;
    }
    void selectRead(std::uint8_t index) {
        readIndex = index;
        readComponent = 0;
    }
    // Red, green and blue in turn; after blue the index moves on by itself.
    void writeData(std::uint8_t value) {
        colours[writeIndex][writeComponent] = value & 0x3F;
        if (++writeComponent == 3) {
            writeComponent = 0;
            ++writeIndex;
        }
    }
    std::uint8_t readData() {
        const std::uint8_t value = colours[readIndex][readComponent];
        if (++readComponent == 3) {
            readComponent = 0;
            ++readIndex;
        }
        return value;
    }
};

}  // namespace pc
