/*
 * Turns the run's events into a text trace, one line each: a keyword, then its fields in a fixed
 * order. The handlers format into a local buffer and pass it with snprintf's result to line(),
 * which appends it to the file. Event times arrive in microseconds and are cut to whole
 * milliseconds, so events may share a time and only their order in the file tells them apart.
 */
#include "runtime/capture/Trace.h"

#include <libdeflate.h>

#include <cinttypes>
#include <cstdio>

namespace rt {
namespace {

constexpr int kPaletteEntriesTraced = 23;

// The zlib CRC-32, computed with the CPU's carry-less multiply.
std::uint32_t crc32Of(const std::uint8_t* data, std::size_t size) { return libdeflate_crc32(0, data, size); }

}  // namespace

void Trace::line(const char* text, int length) {
    // snprintf returns a negative length on an error; nothing is written then.
    if (length > 0) file_.write(text, static_cast<std::size_t>(length));
}

void Trace::onDelay(const pc::Pc& pc, std::uint64_t n, std::uint64_t nowUs, std::uint16_t ms) {
    const std::uint64_t timeMs = nowUs / 1000;
    // graphicsHash_ carries state from one delay to the next and rehashes only changed blocks; the
    // text memory is hashed whole each time.
    const std::uint32_t graphicsCrc = graphicsHash_.crcOf(pc.graphics.bytes);
    const std::uint32_t textCrc = crc32Of(pc.text.bytes.data(), pc.text.bytes.size());
    // Covers 23 colours of three bytes, 69 bytes from colour 0 on, so a change to a later colour
    // does not show in the trace.
    const std::uint32_t paletteCrc = crc32Of(pc.dac.colours[0].data(), kPaletteEntriesTraced * 3);
    // The longest line is 78 characters: 20 digits for n, 17 for the time, 5 for ms, 24 for the
    // CRCs and 12 of text and spacing.
    char text[128];
    line(text, std::snprintf(text, sizeof text, "delay %" PRIu64 " %" PRIu64 " %u %08" PRIx32 " %08" PRIx32 " %08" PRIx32 "\n",
                             n, timeMs, static_cast<unsigned>(ms), graphicsCrc, textCrc, paletteCrc));
}

void Trace::onMode(std::uint64_t nowUs, std::uint8_t mode) {
    const std::uint64_t timeMs = nowUs / 1000;
    char text[64];
    line(text, std::snprintf(text, sizeof text, "mode %" PRIu64 " %02x\n", timeMs, static_cast<unsigned>(mode)));
}

void Trace::onCursor(std::uint64_t nowUs, std::uint16_t shape) {
    const std::uint64_t timeMs = nowUs / 1000;
    char text[64];
    line(text, std::snprintf(text, sizeof text, "cursor %" PRIu64 " %04x\n", timeMs, static_cast<unsigned>(shape)));
}

void Trace::onOplWrite(std::uint64_t nowUs, std::uint8_t reg, std::uint8_t value) {
    const std::uint64_t timeMs = nowUs / 1000;
    char text[64];
    line(text, std::snprintf(text, sizeof text, "opl %" PRIu64 " %02x %02x\n", timeMs, static_cast<unsigned>(reg),
                             static_cast<unsigned>(value)));
}

void Trace::onEnd(std::uint64_t nowUs, std::string_view reason) {
    const std::uint64_t timeMs = nowUs / 1000;
    char text[96];
    line(text, std::snprintf(text, sizeof text, "end %" PRIu64 " %.*s\n", timeMs, static_cast<int>(reason.size()),
                             reason.data()));
}

// Takes milliseconds already, unlike the handlers above, so there is no division here.
void Trace::exit(std::uint64_t timeMs, int code) {
    char text[64];
    line(text, std::snprintf(text, sizeof text, "exit %" PRIu64 " %d\n", timeMs, code));
}

}  // namespace rt
