#pragma once

namespace rt {

// SIGINT and SIGTERM ask the program to end cleanly: the next runtime call (or
// the wait it is in) ends it with exit code 255, writing out every capture.
void installStopSignals();
bool stopRequested();
void requestStop();

}  // namespace rt
