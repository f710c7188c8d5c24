#pragma once

namespace rt {

// Thrown to end the program with an exit code, as Halt does; caught by the host's main.
struct ProgramExit {
    int code;
};

// Exit codes of the host program.
inline constexpr int kExitNormal = 0;
inline constexpr int kExitHostFailure = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitStopped = 124;
inline constexpr int kExitHeapError = 203;
inline constexpr int kExitBreak = 255;

}  // namespace rt
