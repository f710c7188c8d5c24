#pragma once

namespace show {

// The host program: options, backend, captures, the show, the exit code.
int hostMain(int argc, const char* const* argv);

}  // namespace show
