/*
 * Gives each kind of run event a method that becomes a line in one OutputFile. The caller opens
 * the file before the first event and commits it after the last; both calls pass the file's own
 * result straight back.
 */
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/host/OutputFile.h"

namespace host {

// The event trace of a run, one event a line (see the README's trace table).
class Trace {
public:
    bool open(const std::string& path, std::string& error) { return file_.open(path, error); }
    bool isOpen() const { return file_.isOpen(); }

    void delay(std::uint64_t n, std::uint64_t timeMs, std::uint16_t ms, std::uint32_t graphicsCrc,
               std::uint32_t textCrc, std::uint32_t paletteCrc);
    void mode(std::uint64_t timeMs, std::uint8_t mode);
    void cursor(std::uint64_t timeMs, std::uint16_t shape);
    void opl(std::uint64_t timeMs, std::uint8_t reg, std::uint8_t value);
    void end(std::uint64_t timeMs, std::string_view reason);
    void exit(std::uint64_t timeMs, int code);
    bool commit() { return file_.commit(); }

private:
    // Shared end of the event methods; a length of zero or less writes nothing.
    void line(const char* text, int length);
    OutputFile file_;
};

}  // namespace host
