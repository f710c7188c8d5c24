/*
 * Formats each event as one line of text and passes it to the output file. The event methods print
 * into a stack buffer and give line the length that snprintf returned.
 */
#include "runtime/host/Trace.h"

#include <cinttypes>
#include <cstdio>

namespace host {

void Trace::line(const char* text, int length) {
    // snprintf returns a negative number on failure; the check keeps that from becoming a huge
    // size_t.
    if (length > 0) file_.write(text, static_cast<std::size_t>(length));
}

void Trace::delay(std::uint64_t n, std::uint64_t timeMs, std::uint16_t ms, std::uint32_t graphicsCrc,
                  std::uint32_t textCrc, std::uint32_t paletteCrc) {
    char text[128];
    // Checksums are padded to eight hex digits: n 3, time 42, 14 ms and checksums 0x1a, 0 and
    // 0xffffffff give "delay 3 42 14 0000001a 00000000 ffffffff".
    line(text, std::snprintf(text, sizeof text, "delay %" PRIu64 " %" PRIu64 " %u %08" PRIx32 " %08" PRIx32 " %08" PRIx32 "\n",
                             n, timeMs, static_cast<unsigned>(ms), graphicsCrc, textCrc, paletteCrc));
}

void Trace::mode(std::uint64_t timeMs, std::uint8_t mode) {
    char text[64];
    line(text, std::snprintf(text, sizeof text, "mode %" PRIu64 " %02x\n", timeMs, static_cast<unsigned>(mode)));
}

void Trace::cursor(std::uint64_t timeMs, std::uint16_t shape) {
    char text[64];
    line(text, std::snprintf(text, sizeof text, "cursor %" PRIu64 " %04x\n", timeMs, static_cast<unsigned>(shape)));
}

void Trace::opl(std::uint64_t timeMs, std::uint8_t reg, std::uint8_t value) {
    char text[64];
    line(text, std::snprintf(text, sizeof text, "opl %" PRIu64 " %02x %02x\n", timeMs, static_cast<unsigned>(reg),
                             static_cast<unsigned>(value)));
}

void Trace::end(std::uint64_t timeMs, std::string_view reason) {
    char text[96];
    // A string_view need not end in a null, so the precision bounds the read.
    line(text, std::snprintf(text, sizeof text, "end %" PRIu64 " %.*s\n", timeMs, static_cast<int>(reason.size()),
                             reason.data()));
}

void Trace::exit(std::uint64_t timeMs, int code) {
    char text[64];
    line(text, std::snprintf(text, sizeof text, "exit %" PRIu64 " %d\n", timeMs, code));
}

}  // namespace host
