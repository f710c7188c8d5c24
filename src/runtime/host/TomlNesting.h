#pragma once

#include <cstddef>
#include <string_view>

namespace host {

// How deep the tables of a TOML text nest at most, counted without parsing it: every part of a
// dotted key or of a table header is one level, every inline table or array one more. The
// parser recurses once a level, so a text that nests thousands deep must be refused before it
// gets there. Over-counts rather than under-counts on text that is not TOML.
std::size_t tomlNestingDepth(std::string_view text);

}  // namespace host
