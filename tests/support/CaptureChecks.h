#pragma once

#include <string>

namespace testing_support {

// Empty when the capture is whole, else what is wrong with it.
std::string traceProblem(const std::string& path, int exitCode);
std::string wavProblem(const std::string& path);
std::string droProblem(const std::string& path);

}  // namespace testing_support
