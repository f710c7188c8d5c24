#pragma once

#include <string>
#include <vector>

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

// A fresh directory under the system's temporary folder, removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    const std::string& dir() const { return dir_; }

private:
    std::string dir_;
};

std::vector<std::string> readLines(const std::string& path);
std::string readFile(const std::string& path);

}  // namespace testing_support
