#include "runtime/host/TomlNesting.h"

#include <algorithm>
#include <vector>

namespace host {
namespace {

// What the scan is reading: a key (whose dots are levels), a table header, or a value (whose
// dots are a number's).
enum class Place { Key, Header, Value };

// An inline table or an array under way: the level of its items, and whether they are keys.
struct Opened {
    std::size_t depth;
    bool table;
};

// Past the string that starts at `at` (a quote), multi-line forms and escapes included.
std::size_t pastString(std::string_view text, std::size_t at) {
    const char quote = text[at];
    const std::string_view triple = quote == '"' ? "\"\"\"" : "'''";
    const bool multiLine = text.substr(at, 3) == triple;
    std::size_t i = at + (multiLine ? 3 : 1);
    while (i < text.size()) {
        if (quote == '"' && text[i] == '\\') {
            i += 2;
        } else if (!multiLine && text[i] == '\n') {
            return i;  // an unclosed string ends with its line, where the parser stops too
        } else if (multiLine ? text.substr(i, 3) == triple : text[i] == quote) {
            return i + (multiLine ? 3 : 1);
        } else {
            ++i;
        }
    }
    return i;
}

}  // namespace

std::size_t tomlNestingDepth(std::string_view text) {
    std::vector<Opened> opened;
    std::size_t tableDepth = 0;  // the levels of the last table header
    std::size_t keyDepth = 1;    // the levels of the key being read
    std::size_t deepest = 0;
    Place place = Place::Key;
    const auto base = [&] { return opened.empty() ? tableDepth : opened.back().depth; };
    for (std::size_t i = 0; i < text.size();) {
        const char ch = text[i];
        if (ch == '"' || ch == '\'') {
            i = pastString(text, i);
            continue;
        }
        if (ch == '#') {
            while (i < text.size() && text[i] != '\n') ++i;
            continue;
        }
        if (place == Place::Key && ch == '[' && opened.empty()) {
            place = Place::Header;
            tableDepth = 0;
        } else if (place == Place::Header && ch == ']') {
            tableDepth = keyDepth;
        } else if (place != Place::Value && ch == '.') {
            ++keyDepth;
        } else if (place == Place::Key && ch == '=') {
            place = Place::Value;
        } else if (place == Place::Value && (ch == '{' || ch == '[')) {
            opened.push_back({base() + keyDepth, ch == '{'});
            place = ch == '{' ? Place::Key : Place::Value;
            keyDepth = 1;
        } else if (place != Place::Header && (ch == '}' || ch == ']') && !opened.empty()) {
            opened.pop_back();
            place = Place::Value;
        } else if (ch == ',' && !opened.empty()) {
            place = opened.back().table ? Place::Key : Place::Value;
            keyDepth = 1;
        } else if (ch == '\n' && opened.empty()) {
            place = Place::Key;
            keyDepth = 1;
        }
        // Only what is written counts: a blank after a header is not a key of the table yet.
        if (ch != ' ' && ch != '\t' && ch != '\r' && ch != '\n') {
            deepest = std::max(deepest, place == Place::Header ? keyDepth : base() + keyDepth);
        }
        ++i;
    }
    return deepest;
}

}  // namespace host
