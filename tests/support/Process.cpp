/*
 * Starts a child with fork and execve and turns its fate into one exit code. The constructor
 * settles environment, program path, argument arrays and descriptors before the fork, since the
 * child may then make only async-signal-safe calls. Captured output goes to files in the scratch
 * folder, so a child that writes a lot never blocks on a full pipe. wait() and ended() both reap
 * the child and keep its code in code_, which the other methods check before they touch the
 * process id. runProgram and runLoader wrap start, wait and read-back in one call.
 */
#include "support/Process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>

extern char** environ;

namespace testing_support {
namespace {

// This process's environment with the extra entries, each replacing any of the same name.
std::vector<std::string> childEnvironment(const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
    for (const std::string& entry : extra) {
        // The name keeps its "=", so "PATH=/x" replaces an entry that starts with "PATH=" but
        // leaves "PATHEXT=" alone.
        const std::string name = entry.substr(0, entry.find('=') + 1);
        std::erase_if(env, [&](const std::string& e) { return e.rfind(name, 0) == 0; });
        env.push_back(entry);
    }
    return env;
}

// The file a program name stands for, searched on the child's PATH as a shell would.
std::optional<std::string> programPath(const std::string& name, const std::vector<std::string>& env) {
    // A name with a slash is taken as it is; if it can't be executed, the child ends with 127.
    if (name.find('/') != std::string::npos) return name;
    std::string path = "/usr/local/bin:/usr/bin:/bin";
    for (const std::string& e : env) {
        if (e.rfind("PATH=", 0) == 0) path = e.substr(5);
    }
    // Running on while start equals the size gives an empty last entry its turn, and an empty
    // entry means the current folder: "/a:" tries "/a" and then ".".
    for (std::size_t start = 0; start <= path.size();) {
        const std::size_t end = std::min(path.find(':', start), path.size());
        const std::string dir = end == start ? "." : path.substr(start, end - start);
        const std::string candidate = dir + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return std::nullopt;
}

// Stands for a standard stream the child starts without.
constexpr int kClosedStream = -2;

// A descriptor for one of the child's standard streams, closed on exec (the child's dup2 keeps its copy).
int openStream(Output output, const std::string& capturePath) {
    switch (output) {
        case Output::Closed: return kClosedStream;
        case Output::Capture: return ::open(capturePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        case Output::Discard: return ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        case Output::ClosedPipe: {
            int ends[2];
            // The descriptor -1 marks a failure and stops the fork, unlike kClosedStream, which is
            // a wanted state.
            if (::pipe2(ends, O_CLOEXEC) != 0) return -1;
            ::close(ends[0]);
            return ends[1];
        }
    }
    return -1;
}

// A child killed by SIGKILL (9) gives 137, as a shell reports it.
int exitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

}  // namespace

Process::Process(const std::vector<std::string>& args, const ProcessOptions& options) {
    std::vector<std::string> envStrings = childEnvironment(options.env);
    const std::optional<std::string> path = args.empty() ? std::nullopt : programPath(args[0], envStrings);
    if (!path) {
        // The reason goes where err() looks for it, and pid_ stays -1, so wait() gives -1.
        std::ofstream(scratch_.path("err")) << "cannot start " << (args.empty() ? "nothing" : args[0]) << ": not found\n";
        return;
    }
    // execve takes pointers to writable characters, so the arguments are copied; the vectors must
    // not change once their pointers are taken.
    std::vector<std::string> argStrings = args;
    std::vector<char*> argv;
    for (auto& a : argStrings) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);

    const std::string inputPath = options.input ? scratch_.path("in") : "/dev/null";
    if (options.input) std::ofstream(inputPath, std::ios::binary) << *options.input;
    const int fds[3] = {
        ::open(inputPath.c_str(), O_RDONLY | O_CLOEXEC),
        openStream(options.out, scratch_.path("out")),
        openStream(options.err, scratch_.path("err")),
    };
    const auto usable = [](int fd) { return fd >= 0 || fd == kClosedStream; };
    // After a failed open nothing is forked and pid_ stays -1.
    if (usable(fds[0]) && usable(fds[1]) && usable(fds[2])) pid_ = ::fork();
    if (pid_ == 0) {
        // In the child: only async-signal-safe calls until exec.
        for (int stream = 0; stream < 3; ++stream) {
            if (fds[stream] == kClosedStream) {
                ::close(stream);
                continue;
            }
            // dup2 onto itself would keep close-on-exec.
            const bool placed = fds[stream] == stream ? ::fcntl(stream, F_SETFD, 0) == 0 : ::dup2(fds[stream], stream) == stream;
            if (!placed) ::_exit(127);
        }
        // As from a terminal: no signal blocked or ignored, whatever the test runner left.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        // An ignored signal stays ignored across exec, so each is set back to its default. SIGKILL
        // and SIGSTOP refuse the call, which does no harm.
        for (int number = 1; number < NSIG; ++number) ::signal(number, SIG_DFL);
        if (options.fileSizeBytes) {
            const rlimit limit{*options.fileSizeBytes, *options.fileSizeBytes};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        ::execve(path->c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    // The parent needs none of these after the fork; the negative marks are skipped.
    for (const int fd : fds) {
        if (fd >= 0) ::close(fd);
    }
    if (pid_ < 0) std::ofstream(scratch_.path("err")) << "cannot start " << args[0] << ": " << std::strerror(errno) << "\n";
}

Process::~Process() {
    if (pid_ > 0 && !code_) {
        ::kill(pid_, SIGKILL);
        // Reaps the killed child so that no zombie is left, before the scratch folder goes.
        wait();
    }
}

void Process::signal(int number) const {
    // Until it is reaped, an ended child keeps its process id, so the signal can't reach a
    // stranger.
    if (pid_ > 0 && !code_) ::kill(pid_, number);
}

int Process::wait() {
    if (code_) return *code_;
    if (pid_ <= 0) return -1;
    int status = 0;
    pid_t waited = 0;
    do {
        // A signal to this process can interrupt the wait, which is then taken up again.
        waited = ::waitpid(pid_, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (waited != pid_) return -1;
    code_ = exitCodeOf(status);
    return *code_;
}

bool Process::ended() {
    if (code_ || pid_ <= 0) return true;
    int status = 0;
    // With WNOHANG the result is 0 while the child still runs.
    if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
    code_ = exitCodeOf(status);
    return true;
}

RunResult runProgram(const std::vector<std::string>& args, const ProcessOptions& options) {
    Process process(args, options);
    RunResult result;
    result.exitCode = process.wait();
    // Read after the end, when the output is complete, and before the Process removes its folder.
    result.out = process.out();
    result.err = process.err();
    return result;
}

std::vector<std::string> loaderCommand(const std::vector<std::string>& args) {
    std::vector<std::string> command;
    // A variable set to nothing counts as unset. With both set, the command is emulator, program,
    // then the arguments.
    if (const char* emulator = std::getenv("LOADER_EMULATOR"); emulator != nullptr && *emulator != '\0') {
        command.emplace_back(emulator);
    }
    const char* program = std::getenv("LOADER_PROGRAM");
    command.emplace_back(program != nullptr && *program != '\0' ? program : LOADER_BINARY);
    command.insert(command.end(), args.begin(), args.end());
    return command;
}

RunResult runLoader(const std::vector<std::string>& args, const ProcessOptions& options) {
    return runProgram(loaderCommand(args), options);
}

}  // namespace testing_support
