#pragma once

namespace host {

// SIGINT and SIGTERM ask the program to end cleanly (rt::requestStop).
// SIGPIPE is ignored, so that a closed stdout or stderr cannot end a run.
void installStopSignals();

}  // namespace host
