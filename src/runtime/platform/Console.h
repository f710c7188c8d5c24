#pragma once

#include <string>
#include <vector>

namespace platform {

// What a user or the system does to end the program calls stop, on a thread of the system's
// choosing (it may only set a flag): Ctrl+C and Ctrl+Break, a closed terminal or console, a log
// off or shut-down, and on POSIX SIGTERM and SIGQUIT too. A write to a closed pipe fails instead
// of ending the program.
void onStopRequests(void (*stop)());

// Standard input, output and error as the program expects them before anything is written: a
// closed one opened on the null device (a file opened later would otherwise take its place and
// receive the messages), and every byte written as it is given, never a line end turned into CR LF.
void prepareStandardStreams();

// A descriptor of its own for standard error, not inherited by child programs: what is written
// there reaches the user even while stderr itself is held back (StderrHold).
int copyOfStandardError();

// A write past the file size limit (ulimit -f) fails, as on a full disk, instead of ending the
// program; Windows has no such limit.
void fileSizeLimitFailsWrites();

// The command line's arguments in UTF-8, the program's name first.
std::vector<std::string> utf8Arguments(int argc, const char* const* argv);

}  // namespace platform
