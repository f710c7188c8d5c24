#pragma once

#include <array>
#include <string_view>

namespace show {

// The credit lines, rows 1 to 8 of the text screen.
inline constexpr std::array<std::string_view, 8> kCreditLines = {
    "Coded by Tavrek \"The Volleyhawk\" [aQO]",
    "Most of the artwork by Morbinflaxer ][ \"hires is for wankers\" [aQO]",
    "Pong sound effects presented in surround sound by Tavrek \"Pyxaul who?\" [aQO]",
    "Greetings to Quarnix, the Lumberjack Crew, Velvet Moose, Dr. Grindle and SPLAT",
    "Hi to the party people who sat through one more Tavrek loader. Have fun! :)",
    "Paid advertisment (as if): Check out Marvolintex's Tenniflux, coming soon",
    "to an arcade (yeah right) near you! It's pretty j-rad right now, but by the",
    "time it's released, it ought to be k-rad or maybe even l-rad.",
};

// The credits in 80x25 text, which the breakout then plays on: every blank
// becomes an empty cell (code 0), every other character a brick.
void showcredits();

}  // namespace show
