#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/Machine.h"
#include "runtime/host/OutputFile.h"

namespace rt {

// The run's OPL writes as a DOSBox Raw OPL v2.0 capture (OPL2, interleaved,
// uncompressed), at millisecond resolution. The header, with its codemap,
// comes before the pairs, so they are kept until finish().
class DroWriter : public OplSink {
public:
    bool open(const std::string& path, std::string& error) { return file_.open(path, error); }
    void oplWrite(std::uint64_t timeUs, std::uint8_t reg, std::uint8_t value) override;
    // Pads with delays up to the run's end and writes the file.
    bool finish(std::uint64_t endUs, std::string& error);

    // A code is an index into the codemap; the two delay codes follow the register codes.
    static constexpr std::size_t kMaxRegisterCodes = 126;
    std::uint64_t droppedWrites() const { return dropped_; }

private:
    void delayTo(std::uint64_t ms);

    host::OutputFile file_;
    std::vector<std::uint8_t> codemap_;
    std::array<std::int16_t, 256> codeOf_ = filledCodes();
    // Pairs with the delay codes still unknown: delays are marked by these placeholders.
    std::vector<std::uint8_t> pairs_;
    std::uint64_t clockMs_ = 0;
    std::uint64_t dropped_ = 0;

    static constexpr std::array<std::int16_t, 256> filledCodes() {
        std::array<std::int16_t, 256> codes{};
        codes.fill(-1);
        return codes;
    }
};

}  // namespace rt
