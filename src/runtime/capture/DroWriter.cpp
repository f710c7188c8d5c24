#include "runtime/capture/DroWriter.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "runtime/capture/LittleEndian.h"

namespace rt {
namespace {

// A placeholder for the short delay code while the pairs are collected; replaced in finish().
constexpr std::uint8_t kShortDelayMark = 0xFE;
// Waits are written as short delays (value + 1 ms) only, each at most twice the one before and
// at most 250 ms. Players that run one timer step per delay pair (adplay) carry a few samples of
// each step into the next, stretched by the ratio of their lengths: one long delay pair
// ((value + 1) x 256 ms) after a 1 ms step lost 1.5 s of a 40.7 s silence. 250 ms is 4 steps a
// second, a rate such players count without rounding.
constexpr std::uint64_t kLongestStepMs = 250;
constexpr std::size_t kSpillChunkBytes = 64 * 1024;

void put16(std::vector<std::uint8_t>& out, std::uint16_t v) { rt::appendLittleEndian(out, v, 2); }

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) { rt::appendLittleEndian(out, v, 4); }

}  // namespace

DroWriter::~DroWriter() {
    if (spill_ != nullptr) std::fclose(spill_);
}

bool DroWriter::open(const std::string& path, std::string& error) {
    if (!file_.open(path, error)) return false;
    spill_ = std::tmpfile();
    if (spill_ == nullptr) {
        file_.discard();
        error = "cannot write " + rt::shownName(path) + ": no room for a temporary file";
        return false;
    }
    pairs_.reserve(kSpillChunkBytes);
    return true;
}

void DroWriter::addPair(std::uint8_t code, std::uint8_t value) {
    pairs_.push_back(code);
    pairs_.push_back(value);
    ++pairCount_;
    if (pairs_.size() >= kSpillChunkBytes) spill();
}

void DroWriter::spill() {
    if (!pairs_.empty() && std::fwrite(pairs_.data(), 1, pairs_.size(), spill_) != pairs_.size()) spillFailed_ = true;
    pairs_.clear();
}

void DroWriter::delayTo(std::uint64_t ms) {
    if (ms <= clockMs_) return;
    for (std::uint64_t wait = ms - clockMs_; wait > 0;) {
        const std::uint64_t step = std::min({wait, 2 * lastStepMs_, kLongestStepMs});
        addPair(kShortDelayMark, static_cast<std::uint8_t>(step - 1));
        lastStepMs_ = step;
        wait -= step;
    }
    clockMs_ = ms;
}

void DroWriter::oplWrite(std::uint64_t timeUs, std::uint8_t reg, std::uint8_t value) {
    if (!file_.isOpen()) return;
    std::int16_t code = codeOf_[reg];
    if (code < 0) {
        if (codemap_.size() == kMaxRegisterCodes) {
            ++dropped_;
            return;
        }
        code = static_cast<std::int16_t>(codemap_.size());
        codeOf_[reg] = code;
        codemap_.push_back(reg);
    }
    delayTo(timeUs / 1000);
    addPair(static_cast<std::uint8_t>(code), value);
}

bool DroWriter::finish(std::uint64_t endUs, std::string& error) {
    if (!file_.isOpen()) return false;
    delayTo(endUs / 1000);
    spill();
    const auto shortCode = static_cast<std::uint8_t>(codemap_.size());
    const auto longCode = static_cast<std::uint8_t>(codemap_.size() + 1);
    std::vector<std::uint8_t> header;
    for (const char ch : std::string_view("DBRAWOPL")) header.push_back(static_cast<std::uint8_t>(ch));
    put16(header, 2);  // version 2.0
    put16(header, 0);
    put32(header, static_cast<std::uint32_t>(pairCount_));
    put32(header, static_cast<std::uint32_t>(clockMs_));
    header.push_back(0);  // hardware: OPL2
    header.push_back(0);  // format: interleaved
    header.push_back(0);  // compression: none
    header.push_back(shortCode);
    header.push_back(longCode);
    header.push_back(static_cast<std::uint8_t>(codemap_.size()));
    header.insert(header.end(), codemap_.begin(), codemap_.end());
    file_.write(header.data(), header.size());

    // The pairs come back from the spill file with the delay codes put in.
    std::rewind(spill_);
    std::vector<std::uint8_t> chunk(kSpillChunkBytes);
    std::size_t got = 0;
    std::uint64_t copied = 0;
    while ((got = std::fread(chunk.data(), 1, chunk.size(), spill_)) > 0) {
        for (std::size_t i = 0; i + 1 < got; i += 2) {
            if (chunk[i] == kShortDelayMark) chunk[i] = shortCode;
        }
        file_.write(chunk.data(), got);
        copied += got;
    }
    std::fclose(spill_);
    spill_ = nullptr;
    const std::string path = file_.path();
    if (spillFailed_ || copied != pairCount_ * 2) {
        file_.discard();
        error = "could not write " + rt::shownName(path);
        return false;
    }
    if (!file_.commit()) {
        error = rt::couldNotWrite(path, file_.failure());
        return false;
    }
    if (dropped_ != 0) error = path + ": " + std::to_string(dropped_) + " writes to registers past the codemap's room were left out";
    return true;
}

}  // namespace rt
