#pragma once

namespace host {

// SIGINT, SIGTERM, SIGHUP (a closed terminal) and SIGQUIT, or on Windows Ctrl+C,
// Ctrl+Break, a closed console and a log off, ask the program to end cleanly
// (rt::requestStop): every capture finished, exit code 255. SIGPIPE is ignored, so
// that a closed stdout or stderr cannot end a run.
void installStopSignals();

// A write past the file size limit (ulimit -f) fails with EFBIG, as on a full disk, and is
// reported like one, instead of SIGXFSZ killing the program with its captures half written.
void treatFileSizeLimitAsFullDisk();

// A closed standard descriptor is opened on /dev/null, before any output is: a file
// opened later would otherwise get descriptor 2 and receive the program's messages.
// The standard streams write their bytes as given (no CR LF on Windows).
void openClosedStandardDescriptors();

}  // namespace host
