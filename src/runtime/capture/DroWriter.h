#pragma once

#include <array>
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/capture/OutputFile.h"
#include "runtime/sound/OplSink.h"

namespace rt {

// The run's OPL writes as a DOSBox Raw OPL v2.0 capture (OPL2, interleaved,
// uncompressed), at millisecond resolution. The header, with its codemap,
// comes before the pairs, so they wait in an unnamed spill file until finish():
// memory stays the same however long the run.
class DroWriter : public OplSink {
public:
    DroWriter() = default;
    ~DroWriter() override;
    DroWriter(const DroWriter&) = delete;
    DroWriter& operator=(const DroWriter&) = delete;

    bool open(const std::string& path, std::string& error);
    void oplWrite(std::uint64_t timeUs, std::uint8_t reg, std::uint8_t value) override;
    // Pads with delays up to the run's end and writes the file.
    bool finish(std::uint64_t endUs, std::string& error);

    // A code is an index into the codemap; the two delay codes follow the register codes
    // (the long one is declared but never used).
    static constexpr std::size_t kMaxRegisterCodes = 126;
    std::uint64_t droppedWrites() const { return dropped_; }

private:
    void delayTo(std::uint64_t ms);
    void addPair(std::uint8_t code, std::uint8_t value);
    void spill();

    rt::OutputFile file_;
    std::vector<std::uint8_t> codemap_;
    std::array<std::int16_t, 256> codeOf_ = filledCodes();
    // Pairs with the delay codes still unknown: delays are marked by placeholders.
    std::vector<std::uint8_t> pairs_;
    std::FILE* spill_ = nullptr;
    std::uint64_t pairCount_ = 0;
    bool spillFailed_ = false;
    std::uint64_t clockMs_ = 0;
    // The length of the last delay pair; players start at 1,000 steps a second, as after a 1 ms one.
    std::uint64_t lastStepMs_ = 1;
    std::uint64_t dropped_ = 0;

    static constexpr std::array<std::int16_t, 256> filledCodes() {
        std::array<std::int16_t, 256> codes{};
        codes.fill(-1);
        return codes;
    }
};

}  // namespace rt
