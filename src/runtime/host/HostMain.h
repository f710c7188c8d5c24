#pragma once

namespace host {

// The show's program, run once on the machine the host has set up.
using ShowProgram = void (*)();

// The host program: options, backend, captures, the show, the exit code.
int hostMain(int argc, const char* const* argv, ShowProgram show);

}  // namespace host
