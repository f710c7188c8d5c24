/*
 * Checks three kinds of capture on disk: a text trace, a WAV recording and a DRO register log.
 * Each check loads the whole file with readFile, walks it from the front and returns a message for
 * the first problem met, or an empty string if there is none. Trace lines are split into fields
 * and matched by kind before their numbers are compared. The binary formats are read with le16 and
 * le32, which test no bounds, so sizes have to be compared before the bytes behind them are read.
 */
#include "support/CaptureChecks.h"

#include <cstdint>
#include <sstream>
#include <vector>

#include "support/Bytes.h"
#include "support/Files.h"

namespace testing_support {
namespace {

// Two spaces in a row give an empty field between them, which moves the later fields along by one.
std::vector<std::string> fieldsOf(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, ' ');) fields.push_back(field);
    return fields;
}

// Twenty digits is the length of the largest 64-bit value, 18446744073709551615.
bool isDecimal(const std::string& text) {
    return !text.empty() && text.size() <= 20 && text.find_first_not_of("0123456789") == std::string::npos;
}

// The width is exact and capitals fail: with width 4, "0e00" passes but "e00" and "0E00" do not.
bool isHex(const std::string& text, std::size_t width) {
    return text.size() == width && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// The shape of one line by its kind: how many fields and which are hex of what width.
bool wellFormed(const std::vector<std::string>& f) {
    // The caller must have made sure of three fields, since f[2] is read here without a size test
    // for some kinds.
    const std::string& kind = f[0];
    if (kind == "delay") return f.size() == 7 && isDecimal(f[3]) && isHex(f[4], 8) && isHex(f[5], 8) && isHex(f[6], 8);
    if (kind == "mode") return f.size() == 3 && (f[2] == "13" || f[2] == "03");
    if (kind == "cursor") return f.size() == 3 && isHex(f[2], 4);
    if (kind == "opl") return f.size() == 4 && isHex(f[2], 2) && isHex(f[3], 2);
    if (kind == "end") return f.size() == 3 && (f[2] == "max-ms" || f[2] == "no-key");
    if (kind == "exit") return f.size() == 3 && isDecimal(f[2]);
    return false;
}

}  // namespace

std::string traceProblem(const std::string& path, int exitCode) {
    const std::string text = readFile(path);
    // readFile gives an empty string for a missing file too, so both cases end here.
    if (text.empty()) return "no trace at " + path;
    if (text.back() != '\n') return "the last line is cut short";
    std::istringstream in(text);
    std::uint64_t lineNo = 0, delays = 0, lastTime = 0;
    std::string last;
    for (std::string line; std::getline(in, line);) {
        ++lineNo;
        // Tested before the new line is parsed, so even a blank line after the exit line is
        // reported.
        if (last.rfind("exit ", 0) == 0) return "line " + std::to_string(lineNo) + " follows the exit line";
        const auto f = fieldsOf(line);
        if (f.size() < 3 || !isDecimal(f[1]) || !wellFormed(f)) return "line " + std::to_string(lineNo) + " is malformed: " + line;
        // A delay line carries its running count in f[1] and its time in f[2]; the other kinds
        // have the time in f[1].
        const std::uint64_t time = std::stoull(f[f[0] == "delay" ? 2 : 1]);
        if (f[0] == "delay") {
            // The count is raised before comparing, so the first delay line must say 1.
            if (!isDecimal(f[1]) || std::stoull(f[1]) != ++delays) return "delay lines skip a count at line " + std::to_string(lineNo);
        }
        // Equal times pass, as several events may share one moment.
        if (time < lastTime) return "time runs backwards at line " + std::to_string(lineNo);
        lastTime = time;
        last = line;
    }
    // The text was not empty and each line passed the field test, so last has at least three
    // fields here.
    const auto f = fieldsOf(last);
    if (f[0] != "exit") return "the last line is not an exit line: " + last;
    if (f[2] != std::to_string(exitCode)) return "the exit line says " + f[2] + ", the program returned " + std::to_string(exitCode);
    return "";
}

std::string wavProblem(const std::string& path) {
    const std::string bytes = readFile(path);
    if (bytes.size() < 44) return "no WAV header in " + path;
    if (bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) return "not a RIFF WAVE file";
    if (le32(bytes, 4) != bytes.size() - 8) return "the RIFF size does not match the file";
    bool format = false;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id = bytes.substr(at, 4);
        const std::uint32_t size = le32(bytes, at + 4);
        if (at + 8 + size > bytes.size()) return "chunk " + id + " runs past the end";
        if (id == "fmt ") {
            // The size test comes first: a chunk of 16 bytes just covers the last field read, at +
            // 22 and at + 23.
            if (size < 16 || le16(bytes, at + 8) != 1 || le16(bytes, at + 10) != 1 || le32(bytes, at + 12) != 49716 ||
                le16(bytes, at + 22) != 16) {
                return "the format is not 16-bit mono PCM at 49,716 Hz";
            }
            format = true;
        }
        if (id == "data") {
            if (!format) return "data before the format";
            if (size % 2 != 0) return "a sample is cut in half";
            // The data chunk has to be the last one in the file.
            if (at + 8 + size != bytes.size()) return "the data size does not reach the end of the file";
            return "";
        }
        // RIFF pads odd chunks to an even length: a size of 5 advances 8 + 5 + 1 = 14 bytes.
        at += 8 + size + (size & 1);
    }
    return "no data chunk";
}

std::string droProblem(const std::string& path) {
    const std::string bytes = readFile(path);
    constexpr std::size_t kHeader = 26;
    if (bytes.size() < kHeader) return "no DRO header in " + path;
    if (bytes.compare(0, 8, "DBRAWOPL") != 0 || le16(bytes, 8) != 2 || le16(bytes, 10) != 0) return "not a DRO v2.0 file";
    const std::uint32_t pairs = le32(bytes, 12);
    const std::uint32_t lengthMs = le32(bytes, 16);
    const auto shortDelay = static_cast<std::uint8_t>(bytes[23]);
    const auto longDelay = static_cast<std::uint8_t>(bytes[24]);
    const auto codemapLength = static_cast<std::uint8_t>(bytes[25]);
    // 2ull keeps the product in 64 bits, where 0x80000000 pairs would otherwise wrap to 0. The
    // match also guarantees that the loop below finds both bytes of each pair.
    if (bytes.size() != kHeader + codemapLength + 2ull * pairs) return "the pair count does not match the file size";
    std::uint64_t delayMs = 0;
    for (std::size_t at = kHeader + codemapLength; at < bytes.size(); at += 2) {
        const auto code = static_cast<std::uint8_t>(bytes[at]);
        const auto value = static_cast<std::uint8_t>(bytes[at + 1]);
        if (code == shortDelay) {
            // Stored one less than meant: 0 is 1 ms and 255 is 256 ms.
            delayMs += value + 1u;
        } else if (code == longDelay) {
            // Counts blocks of 256 ms, so a value of 1 adds 512 ms.
            delayMs += (value + 1u) * 256u;
        } else if ((code & 0x7F) >= codemapLength) {
            // The low seven bits index the codemap, so 0x82 needs at least three entries. Delay
            // codes are sorted out first because they need not lie inside it.
            return "a pair names a register past the codemap";
        }
    }
    if (delayMs != lengthMs) return "the delays add up to " + std::to_string(delayMs) + " ms, the header says " + std::to_string(lengthMs);
    return "";
}

}  // namespace testing_support
