#pragma once

namespace rt {

// A request from outside (a signal, the host) to end the program cleanly: the next
// runtime call, or the wait it is in, ends it with exit code 255, every capture written.
// Safe to make from a signal handler.
void requestStop();
bool stopRequested();

}  // namespace rt
