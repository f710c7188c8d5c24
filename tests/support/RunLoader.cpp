/*
 * Runs a program to its end in one call, using posix_spawn with stdin from /dev/null and both
 * outputs captured in a temporary folder. runLoader puts the loader binary in front of the
 * arguments and hands over to runProgram. The output is read into the result only after the child
 * has ended and before the folder is removed.
 */
#include "support/RunLoader.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testing_support {

RunResult runProgram(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv) {
    TempDir scratch;
    const std::string outPath = scratch.path("out");
    const std::string errPath = scratch.path("err");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

    // args must hold at least the program name, because argv[0] is also the file to start.
    std::vector<std::string> argStrings = args;
    std::vector<char*> argv;
    for (auto& a : argStrings) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStrings;
    for (char** e = environ; *e != nullptr; ++e) envStrings.emplace_back(*e);
    envStrings.insert(envStrings.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> envp;
    for (auto& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);

    RunResult result;
    pid_t pid = 0;
    // If the spawn fails, exitCode keeps its initial -1.
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        // Death by a signal is reported as 128 plus its number, so SIGTERM (15) gives 143.
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    result.out = readFile(outPath);
    result.err = readFile(errPath);
    return result;
}

RunResult runLoader(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv) {
    std::vector<std::string> command{LOADER_BINARY};
    command.insert(command.end(), args.begin(), args.end());
    return runProgram(command, extraEnv);
}

}  // namespace testing_support
