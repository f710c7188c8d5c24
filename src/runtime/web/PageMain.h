#pragma once

namespace web {

// The show's program, run once on the machine the page has set up.
using ShowProgram = void (*)();

// The page's program: the options in the URL, the canvas, the keyboard, the sound, the show.
// Returns the show's exit code once it has ended.
int pageMain(ShowProgram show);

}  // namespace web
