/*
 * Runs the loader binary by fork and exec with its output sent to files, so that a test can signal
 * it, poll it or cap its file sizes while it runs. In the parent the constructor returns right
 * after the fork. wait and ended both collect the exit status and share the cached code_, so the
 * child is reaped once. The destructor kills and reaps a child whose status was not collected.
 */
#include "support/LoaderChild.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "support/Files.h"

namespace testing_support {

Child::Child(const std::vector<std::string>& args, const std::string& scratchDir, ChildLimits limits)
    : errPath_(scratchDir + "/child.err") {
    std::vector<std::string> argStrings{LOADER_BINARY};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    // These pointers refer into argStrings, which must not change between here and the exec.
    std::vector<char*> argv;
    for (auto& a : argStrings) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string outPath = scratchDir + "/child.out";

    pid_ = ::fork();
    if (pid_ != 0) return;
    // In the child: only async-signal-safe calls until exec.
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0) ::_exit(127);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    if (limits.stderrClosed) {
        int ends[2];
        if (::pipe(ends) != 0) ::_exit(127);
        ::close(ends[0]);
        ::dup2(ends[1], 2);
    }
    if (limits.fileSizeBytes) {
        // A full disk: writes past the limit fail with EFBIG instead of raising SIGXFSZ.
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{*limits.fileSizeBytes, *limits.fileSizeBytes};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

Child::~Child() {
    if (pid_ > 0 && !code_) {
        ::kill(pid_, SIGKILL);
        wait();
    }
}

void Child::signal(int number) const {
    if (pid_ > 0) ::kill(pid_, number);
}

int Child::wait() {
    // A child can be reaped only once, so later calls answer from code_.
    if (code_) return *code_;
    int status = 0;
    if (::waitpid(pid_, &status, 0) != pid_) return -1;
    code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return *code_;
}

bool Child::ended() {
    if (code_) return true;
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child still runs.
    if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
    code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
}

std::string Child::err() const { return readFile(errPath_); }

}  // namespace testing_support
