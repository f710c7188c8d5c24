/*
 * Runs a child program through posix_spawn and feeds it over up to two non-blocking pipes, using
 * /proc for its CPU time. start leaves the child's pid and our writing ends in State, and the
 * other methods work from those. A caller alternates write with waitForRoom while a pipe is full,
 * then calls closeInputs so that the child sees the end of its input, and then waitEnded until it
 * gives a result. A positive pid means a child not yet reaped; waitEnded and kill reap it and set
 * the pid back to -1.
 */
#include "runtime/platform/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <sstream>

extern char** environ;

namespace platform {
namespace {

// Where the child reads the second pipe.
constexpr int kSecondDescriptor = 3;
// Room for a whole video frame in a pipe, and for seconds of sound.
constexpr int kPipeBytes = 1 << 20;

// A pipe's reading end above the descriptors the child is given, so that putting one in place
// cannot close the other.
int aboveGiven(int fd) {
    // With descriptor 0 free in this program, the second pipe could get it, and putting the first
    // pipe at 0 would then overwrite it.
    if (fd > kSecondDescriptor) return fd;
    // Takes the lowest free descriptor from 4 up; on failure this is -1, which start reports as
    // EMFILE.
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, kSecondDescriptor + 1);
    ::close(fd);
    return moved;
}

}  // namespace

std::optional<std::string> findOnPath(const std::string& name) {
    const char* searchPath = std::getenv("PATH");
    const std::string dirs = searchPath != nullptr ? searchPath : "/usr/bin:/bin";
    std::size_t start = 0;
    // The <= lets an empty last entry count: "/bin:" has size 5, and the second round starts at 5
    // and yields ".", the current folder.
    while (start <= dirs.size()) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string dir = end > start ? dirs.substr(start, end - start) : ".";
        const std::string candidate = dir + "/" + name;
        struct stat info {};
        // A folder can carry execute permission too, so access alone would accept one.
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        start = end + 1;
    }
    return std::nullopt;
}

std::string howToGetFfmpeg() { return "apt-get install ffmpeg"; }

struct ChildProcess::State {
    pid_t pid = -1;
    int fds[2] = {-1, -1};  // our ends of the pipes, by Pipe
    // Fixed from construction, so the caller can put it into args before start.
    SecondInput second{kSecondDescriptor, {}};

    void closeInputs() {
        for (int& fd : fds) {
            if (fd >= 0) ::close(fd);
            fd = -1;
        }
    }
};

ChildProcess::ChildProcess() : state_(std::make_unique<State>()) {}

ChildProcess::~ChildProcess() {
    if (running()) kill();
    state_->closeInputs();
}

const ChildProcess::SecondInput& ChildProcess::secondInput() const { return state_->second; }

// Stays true for a child that has exited until it is reaped; until then the system cannot give its
// pid to another process.
bool ChildProcess::running() const { return state_->pid > 0; }

bool ChildProcess::start(const std::string& program, const std::vector<std::string>& args, Inputs inputs,
                         std::string& error) {
    // A child that has gone shows up as a failed write, not as the end of this program.
    std::signal(SIGPIPE, SIG_IGN);
    int picturePipe[2] = {-1, -1};
    int secondPipe[2] = {-1, -1};
    // Close-on-exec keeps our writing ends out of the child, which would otherwise hold its own
    // input open and never read its end.
    if (inputs == Inputs::twoPipes && (::pipe2(picturePipe, O_CLOEXEC) != 0 || ::pipe2(secondPipe, O_CLOEXEC) != 0)) {
        error = std::string("cannot start ") + program + ": " + std::strerror(errno);
        for (const int fd : {picturePipe[0], picturePipe[1]}) {
            if (fd >= 0) ::close(fd);
        }
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (inputs == Inputs::twoPipes) {
        picturePipe[0] = aboveGiven(picturePipe[0]);
        secondPipe[0] = aboveGiven(secondPipe[0]);
        // The copies dup2 makes lose close-on-exec, so these two survive into the child.
        posix_spawn_file_actions_adddup2(&actions, picturePipe[0], 0);
        posix_spawn_file_actions_adddup2(&actions, secondPipe[0], kSecondDescriptor);
    } else {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    }
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // A group of its own: Ctrl+C at the terminal stops this program, which then finishes with the
    // child, instead of killing the child under it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 means a new group numbered like the child's pid, which kill relies on.
    posix_spawnattr_setpgroup(&attributes, 0);
    const bool placed = inputs == Inputs::none || (picturePipe[0] >= 0 && secondPipe[0] >= 0);
    // posix_spawn returns its error number instead of setting errno.
    const int status = placed ? ::posix_spawn(&state_->pid, program.c_str(), &actions, &attributes, argv.data(), environ)
                              : EMFILE;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // Were our copies of the reading ends left open, writes would not fail once the child is gone.
    for (const int fd : {picturePipe[0], secondPipe[0]}) {
        if (fd >= 0) ::close(fd);
    }
    state_->fds[0] = picturePipe[1];
    state_->fds[1] = secondPipe[1];
    if (status != 0) {
        state_->closeInputs();
        state_->pid = -1;
        error = "cannot start " + program + ": " + std::strerror(status);
        return false;
    }
    // O_NONBLOCK applies to our writing ends only; the child's reads still block.
    for (const int fd : state_->fds) {
        if (fd < 0) continue;
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        ::fcntl(fd, F_SETPIPE_SZ, kPipeBytes);
    }
    return true;
}

long long ChildProcess::write(Pipe pipe, const std::uint8_t* bytes, std::size_t count) {
    const int fd = state_->fds[static_cast<int>(pipe)];
    if (fd < 0) return -1;
    // May take only part of count, so the caller goes on from the returned number of bytes.
    const ssize_t n = ::write(fd, bytes, count);
    if (n >= 0) return n;
    return errno == EAGAIN || errno == EINTR ? 0 : -1;
}

void ChildProcess::waitForRoom(Pipe pipe, int ms) {
    // poll skips a descriptor of -1, so a closed pipe just waits out ms.
    pollfd ready{state_->fds[static_cast<int>(pipe)], POLLOUT, 0};
    ::poll(&ready, 1, ms);
}

bool ChildProcess::holdsBack(Pipe) { return false; }

void ChildProcess::closeInputs() { state_->closeInputs(); }

std::optional<bool> ChildProcess::waitEnded(int ms) {
    if (state_->pid <= 0) return false;
    int status = 0;
    pid_t done = ::waitpid(state_->pid, &status, WNOHANG);
    if (done == 0) {
        ::poll(nullptr, 0, ms);
        done = ::waitpid(state_->pid, &status, WNOHANG);
    }
    if (done == 0 || (done < 0 && errno == EINTR)) return std::nullopt;
    // The result is given once: later calls find no child and return false, even after a success.
    state_->pid = -1;
    return done > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void ChildProcess::kill() {
    // Without this check, a pid of -1 would be negated to 1 and signal process 1.
    if (state_->pid <= 0) return;
    // Its own process group: the child and anything it started.
    ::kill(-state_->pid, SIGKILL);
    int status = 0;
    while (::waitpid(state_->pid, &status, 0) < 0 && errno == EINTR) {
    }
    state_->pid = -1;
}

ChildProcess::CpuTime ChildProcess::cpuTime() const {
    CpuTime time;
    if (state_->pid <= 0) return time;
    std::ifstream in("/proc/" + std::to_string(state_->pid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The name in field 2 may itself hold spaces and parentheses, as in "12 (a) b) S 1", so the
    // last ")" marks where the state begins.
    const auto close = text.rfind(')');
    if (close == std::string::npos) return time;
    std::istringstream fields(text.substr(close + 1));
    std::string state;
    fields >> state;
    // Fields 4 to 13 come before utime and stime, in clock ticks.
    std::string skipped;
    for (int i = 0; i < 10; ++i) fields >> skipped;
    std::uint64_t user = 0, system = 0;
    fields >> user >> system;
    time.used = user + system;
    // Stopped, traced and zombie children do not count as running, but a sleeping one does.
    time.running = state != "T" && state != "t" && state != "Z";
    return time;
}

}  // namespace platform
