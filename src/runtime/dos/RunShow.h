#pragma once

#include <functional>

#include "runtime/dos/Machine.h"

namespace rt {

// Runs program with its calls going to machine, as DOS runs a program: until it returns
// (exit code 0) or the runtime ends it (Halt, Ctrl-Break, a stopped headless run).
// The machine stays the current one afterwards, for what the host does at the end.
int runShow(Machine& machine, const std::function<void()>& program);

}  // namespace rt
