#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/capture/OutputFile.h"
#include "runtime/capture/SegmentHash.h"
#include "runtime/dos/MachineObserver.h"

namespace rt {

// The event trace of a run, one event a line (see the README's trace table).
class Trace final : public rt::MachineObserver {
public:
    bool open(const std::string& path, std::string& error) { return file_.open(path, error); }
    bool isOpen() const { return file_.isOpen(); }

    void onDelay(const pc::Pc& pc, std::uint64_t n, std::uint64_t nowUs, std::uint16_t ms) override;
    void onMode(std::uint64_t nowUs, std::uint8_t mode) override;
    void onCursor(std::uint64_t nowUs, std::uint16_t shape) override;
    void onOplWrite(std::uint64_t nowUs, std::uint8_t reg, std::uint8_t value) override;
    void onEnd(std::uint64_t nowUs, std::string_view reason) override;
    // The last line, however the program ends.
    void exit(std::uint64_t timeMs, int code);
    bool commit() { return file_.commit(); }
    // Why a commit failed, as the system said it.
    const std::string& failure() const { return file_.failure(); }

private:
    void line(const char* text, int length);
    OutputFile file_;
    SegmentHash graphicsHash_;
};

}  // namespace rt
