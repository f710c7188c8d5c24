#pragma once

namespace rt {

// SIGINT and SIGTERM ask the program to end cleanly: the next runtime call (or
// the wait it is in) ends it with exit code 255, writing out every capture.
// SIGPIPE is ignored, so that a closed stdout or stderr cannot end a run.
void installStopSignals();
bool stopRequested();
void requestStop();

}  // namespace rt
