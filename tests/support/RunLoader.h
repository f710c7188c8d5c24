#pragma once

#include <string>
#include <vector>

#include "support/Files.h"

namespace testing_support {

struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs a program (found on PATH when args[0] has no slash) without a shell and waits for it.
RunResult runProgram(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {});

// Runs the built loader program with these arguments (no shell) and waits for it.
RunResult runLoader(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {});

}  // namespace testing_support
