// Outputs a hostile user or a failing machine hands the program: devices, FIFOs, symlinks,
// names at the length limit, closed standard streams, a full disk and an encoder that
// never reads. Nothing is replaced that is not a regular file, nothing lost, nothing stuck.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/CaptureChecks.h"
#include "support/Files.h"
#include "support/Process.h"
#include "support/WavFile.h"

using namespace testing_support;

namespace {

// Into the pong rounds and stopped there: a short run with a trace worth the name.
const std::vector<std::string> kShortRun = {"--headless", "--keys", "0:enter", "--max-ms", "2000"};

// The outputs go after the common arguments. The run ends at its 2,000 ms limit, so its normal
// exit code is 124.
std::vector<std::string> shortRun(std::vector<std::string> outputs) {
    std::vector<std::string> args = kShortRun;
    args.insert(args.end(), outputs.begin(), outputs.end());
    return args;
}

// lstat looks at the name itself and does not follow a symlink, so a link put in the device's
// place would not count as one. A missing path gives false as well.
bool isCharacterDevice(const std::string& path) {
    struct stat seen {};
    return ::lstat(path.c_str(), &seen) == 0 && S_ISCHR(seen.st_mode);
}

bool isFifo(const std::string& path) {
    struct stat seen {};
    return ::lstat(path.c_str(), &seen) == 0 && S_ISFIFO(seen.st_mode);
}

bool haveFfmpeg() { return runProgram({"ffmpeg", "-version"}, ProcessOptions().withOut(Output::Discard)).exitCode == 0; }

// A video ffprobe reads a second of frames from (a streamed one has no duration to ask for);
// empty when it does, else what it said.
std::string videoProblem(const std::string& path) {
    const auto run = runProgram({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v", "-show_entries",
                                 "stream=nb_read_frames", "-of", "csv=p=0", path});
    if (run.exitCode != 0 || run.out.empty() || !std::isdigit(static_cast<unsigned char>(run.out[0]))) {
        return "ffprobe cannot read it: " + run.err;
    }
    return std::stoi(run.out) >= 70 ? "" : "it holds " + run.out + " frames";
}

// The 2 s short run's outputs, each with its check.
struct OutputKind {
    const char* option;
    const char* name;
    std::string (*problem)(const std::string& path);
};
const OutputKind kOutputKinds[] = {
    {"--trace", "t.txt", [](const std::string& path) { return traceProblem(path, 124); }},
    {"--wav", "a.wav", wavProblem},
    {"--dro", "a.dro", droProblem},
    {"--record", "v.mkv", videoProblem},
};

// A folder put first on PATH, holding an ffmpeg of the test's own.
std::string fakeFfmpeg(TempDir& dir, const std::string& script) {
    const std::string bin = dir.path("bin");
    std::filesystem::create_directory(bin);
    std::ofstream(bin + "/ffmpeg") << script;
    std::filesystem::permissions(bin + "/ffmpeg", std::filesystem::perms::owner_all);
    return "PATH=" + bin + ":" + std::getenv("PATH");
}

}  // namespace

TEST(HostileOutputs, ANullDeviceIsWrittenInPlaceNotReplaced) {
    TempDir dir;
    // A null device of our own, so that a fault here cannot harm the system's /dev/null.
    const std::string device = dir.path("null");
    if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) GTEST_SKIP() << "mknod needs root";
    // ffmpeg is told to write a name ending in .mkv, which the device has too.
    const std::string video = dir.path("null.mkv");
    ASSERT_EQ(::mknod(video.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    for (const OutputKind& kind : kOutputKinds) {
        const char* option = kind.option;
        const bool isVideo = std::string(option) == "--record";
        if (isVideo && !haveFfmpeg()) continue;
        const std::string& target = isVideo ? video : device;
        const auto run = runLoader(shortRun({option, target}));
        EXPECT_EQ(run.exitCode, 124) << option << ": " << run.err;
        EXPECT_TRUE(isCharacterDevice(target)) << option << " replaced the device";
        EXPECT_EQ(hiddenFiles(dir.dir()), std::vector<std::string>{}) << option;
    }
}

TEST(HostileOutputs, AFifoIsStreamedToItsReader) {
    struct Case {
        const char* option;
        const char* name;
        void (*check)(const std::string& copy, const std::string& copyPath);
    };
    const Case cases[] = {
        {"--wav", "fifo.wav",
         [](const std::string& copy, const std::string&) {
             // A stream cannot go back for the sizes: they say "as long as it goes", as streamed WAVs do.
             ASSERT_GE(copy.size(), 44u + 2 * 49716u);
             EXPECT_EQ(copy.substr(0, 4), "RIFF");
             EXPECT_EQ(le32(copy, 40), 0xFFFFFFFFu);
         }},
        {"--record", "fifo.mkv",
         [](const std::string&, const std::string& copyPath) { EXPECT_EQ(videoProblem(copyPath), ""); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        if (std::string(c.option) == "--record" && !haveFfmpeg()) continue;
        TempDir dir;
        const std::string fifo = dir.path(c.name);
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        const std::string copyPath = dir.path(std::string("copy-") + c.name);
        Process reader({"dd", "if=" + fifo, "of=" + copyPath, "status=none"});
        const auto run = runLoader(shortRun({c.option, fifo}));
        EXPECT_EQ(run.exitCode, 124) << run.err;
        if (!isFifo(fifo)) {
            // Renamed over: the reader waits on a FIFO nobody can open any more.
            reader.signal(SIGKILL);
            reader.wait();
            ADD_FAILURE() << "the FIFO was replaced";
            continue;
        }
        EXPECT_EQ(reader.wait(), 0);
        c.check(readFile(copyPath), copyPath);
        EXPECT_EQ(hiddenFiles(dir.dir()), std::vector<std::string>{});
    }
}

TEST(HostileOutputs, StandardOutputTakesTheTrace) {
    for (const char* name : {"/dev/stdout", "-"}) {
        const auto run = runLoader(shortRun({"--trace", name}));
        EXPECT_EQ(run.exitCode, 124) << name << ": " << run.err;
        EXPECT_EQ(run.out.rfind("mode 0 13\n", 0), 0u) << name << ": " << run.out.substr(0, 80);
        EXPECT_NE(run.out.find("\nexit "), std::string::npos) << name;
        EXPECT_FALSE(std::filesystem::exists("-")) << name;
    }
}

TEST(HostileOutputs, ASymlinkIsFollowedAndTheFileItNamesReplaced) {
    for (const OutputKind& kind : kOutputKinds) {
        SCOPED_TRACE(kind.option);
        if (std::string(kind.option) == "--record" && !haveFfmpeg()) continue;
        TempDir dir;
        const std::string real = dir.path(std::string("real-") + kind.name);
        std::ofstream(real) << "old\n";
        std::filesystem::create_symlink(std::string("real-") + kind.name, dir.path(kind.name));
        const auto run = runLoader(shortRun({kind.option, dir.path(kind.name)}));
        EXPECT_EQ(run.exitCode, 124) << run.err;
        EXPECT_TRUE(std::filesystem::is_symlink(dir.path(kind.name)));
        EXPECT_EQ(kind.problem(real), "");
        EXPECT_EQ(hiddenFiles(dir.dir()), std::vector<std::string>{});
    }
}

TEST(HostileOutputs, NamesAtTheLengthLimitAreWritten) {
    TempDir dir;
    // Two legal names of 255 bytes that differ only in their last byte: their temporaries must too.
    const std::string stem(254, 'x');
    const auto run = runLoader(shortRun({"--trace", dir.path(stem + "t"), "--dro", dir.path(stem + "d")}));
    EXPECT_EQ(run.exitCode, 124) << run.err;
    EXPECT_EQ(traceProblem(dir.path(stem + "t"), 124), "");
    EXPECT_EQ(droProblem(dir.path(stem + "d")), "");
    EXPECT_EQ(hiddenFiles(dir.dir()), std::vector<std::string>{});
}

// open hands out the lowest free descriptor. With standard error closed, a capture could become
// descriptor 2 and messages would then be written into the trace or the WAV.
TEST(HostileOutputs, AClosedStandardStreamNeverReceivesACapture) {
    struct Case {
        const char* name;
        ProcessOptions options;
    };
    const Case cases[] = {
        {"StderrClosed", ProcessOptions().withErr(Output::Closed)},
        {"StdoutClosed", ProcessOptions().withOut(Output::Closed)},
        {"BothClosed", ProcessOptions().withOut(Output::Closed).withErr(Output::Closed)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto run = runLoader(shortRun({"--trace", dir.path("t.txt"), "--wav", dir.path("a.wav")}), c.options);
        EXPECT_EQ(run.exitCode, 124);
        EXPECT_EQ(traceProblem(dir.path("t.txt"), 124), "");
        EXPECT_EQ(readLines(dir.path("t.txt")).front(), "mode 0 13");
        EXPECT_EQ(wavProblem(dir.path("a.wav")), "");
    }
}

TEST(HostileOutputs, AFailedCaptureGivesExitOneWhateverEndedTheRun) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int codeWithoutTheFault;
    };
    const Case cases[] = {
        {"MaxMs", {"--headless", "--keys", "0:enter", "--max-ms", "5000"}, 124},
        {"CtrlBreak", {"--headless", "--keys", "0:enter,4000:break"}, 255},
        {"NoKeyLeft", {"--headless", "--keys", "0:enter"}, 124},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--wav", dir.path("a.wav")});
        // The same arguments first run without the limit, to show that the exit code 1 below comes
        // from the failed write and not from the way the run ended.
        EXPECT_EQ(runLoader(args).exitCode, c.codeWithoutTheFault);
        // As on a full disk: the WAV's writes fail once it holds 64 KB.
        const auto run = runLoader(args, ProcessOptions().withFileSizeLimit(65536));
        EXPECT_EQ(run.exitCode, 1) << run.err;
    }
}

TEST(HostileOutputs, ATraceThatCannotBeCompletedIsNamedWithItsOption) {
    TempDir dir;
    const auto run = runLoader({"--headless", "--keys", "0:enter", "--max-ms", "20000", "--trace", dir.path("t.txt")},
                               ProcessOptions().withFileSizeLimit(4096));
    EXPECT_EQ(run.exitCode, 1);
    // No partial trace may stand under the requested name, where it could be taken for a whole
    // one.
    EXPECT_FALSE(std::filesystem::exists(dir.path("t.txt")));
}

TEST(HostileOutputs, ADisplayThatCannotBeReachedIsNamed) {
    // Both variables are set so that the desktop on which the tests run does not decide the
    // result. Without --headless the program needs a display.
    const auto run = runLoader({"--keys", "0:esc"}, ProcessOptions().withEnv("DISPLAY=:987").withEnv("WAYLAND_DISPLAY="));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("cannot reach the display :987"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("--headless"), std::string::npos) << run.err;
}

// An X server that takes connections and never answers: the kernel accepts them on its
// listening socket, at display N on 127.0.0.1 (port 6000 + N), without a word sent back.
class SilentXServer {
public:
    SilentXServer() {
        for (int display = 150; display < 1000 && display_ < 0; ++display) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(static_cast<std::uint16_t>(6000 + display));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(fd, 8) == 0) {
                fd_ = fd;
                display_ = display;
            } else if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    ~SilentXServer() {
        if (client_ >= 0) ::close(client_);
        if (fd_ >= 0) ::close(fd_);
    }
    bool listening() const { return fd_ >= 0; }
    std::string displayVariable() const { return "DISPLAY=127.0.0.1:" + std::to_string(display_); }
    // Whether a client has connected within the time given; it is then waiting for the answer.
    bool connected(std::chrono::seconds within) {
        pollfd waiting{fd_, POLLIN, 0};
        if (::poll(&waiting, 1, static_cast<int>(within.count() * 1000)) != 1) return false;
        client_ = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        return client_ >= 0;
    }

private:
    int fd_ = -1;
    int display_ = -1;
    int client_ = -1;
};

// Whether the child ended within the time given; killed if not.
bool endsWithin(Process& child, std::chrono::seconds limit) {
    const auto giveUp = std::chrono::steady_clock::now() + limit;
    while (!child.ended()) {
        if (std::chrono::steady_clock::now() >= giveUp) {
            child.signal(SIGKILL);
            child.wait();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The display is given up on a few seconds after it stops answering, with exit code 1; a stop
// signal during the wait ends the program at once, with 255. Both are bounded here by a minute,
// far past the program's own deadline.
TEST(HostileOutputs, ADisplayThatNeverAnswersIsGivenUpOn) {
    struct Case {
        const char* name;
        bool stopped;
        int code;
        const char* said;
    };
    const Case cases[] = {
        {"LeftToTheDeadline", false, 1, "did not answer within"},
        {"StoppedMeanwhile", true, 255, "stopped while waiting for the display"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SilentXServer server;
        if (!server.listening()) GTEST_SKIP() << "no free port on 127.0.0.1 for a display";
        TempDir dir;
        Process child(loaderCommand({"--keys", "0:esc", "--trace", dir.path("t.txt")}),
                      ProcessOptions().withEnv(server.displayVariable()).withEnv("WAYLAND_DISPLAY="));
        ASSERT_TRUE(server.connected(std::chrono::seconds(60))) << child.err();
        if (c.stopped) child.signal(SIGTERM);
        ASSERT_TRUE(endsWithin(child, std::chrono::seconds(60))) << "still waiting for the display: " << child.err();
        EXPECT_EQ(child.wait(), c.code) << child.err();
        EXPECT_NE(child.err().find(c.said), std::string::npos) << child.err();
        EXPECT_NE(child.err().find(server.displayVariable().substr(8)), std::string::npos) << child.err();
        EXPECT_EQ(hiddenFiles(dir.dir()), std::vector<std::string>{});
    }
}

TEST(HostileOutputs, HelpAndVersionSayWhenTheyCannotBeWritten) {
    for (const char* option : {"--help", "--version"}) {
        // The plain run comes first, so the 1 below can only come from the output that could not
        // be written.
        EXPECT_EQ(runLoader({option}).exitCode, 0) << option;
        // The limit holds the captured stderr too, so only the exit code can tell.
        EXPECT_EQ(runLoader({option}, ProcessOptions().withFileSizeLimit(0)).exitCode, 1) << option;
    }
}

TEST(HostileOutputs, AnEncoderThatNeverReadsIsStoppedAndEverythingElseCompletes) {
    TempDir dir;
    const std::string path = fakeFfmpeg(dir, "#!/bin/sh\nexec sleep 600\n");
    const auto run = runLoader({"--headless", "--keys", "0:enter", "--max-ms", "20000", "--record", dir.path("v.mkv"),
                                "--trace", dir.path("t.txt")},
                               ProcessOptions().withEnv(path));
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("ffmpeg stopped responding"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir.path("v.mkv")));
    EXPECT_EQ(traceProblem(dir.path("t.txt"), 1), "");
    EXPECT_EQ(hiddenFiles(dir.dir()), std::vector<std::string>{});
}

// A disk that fills while the video is written: the last writes, the container's end among
// them, fail. Real ffmpeg says so and exits 0 unless told -xerror; an encoder that says nothing
// at all still leaves a file that ends before its container does.
TEST(HostileOutputs, AVideoCutShortByAFullDiskIsNotReportedWritten) {
    if (!haveFfmpeg()) GTEST_SKIP() << "needs ffmpeg";
    struct Case {
        const char* name;
        const char* container;
        const char* exitCode;  // the stand-in encoder's, in sh
    };
    const Case cases[] = {
        {"FailsWhenToldXerror", "mkv", "$xerror"},
        {"FailsWhenToldXerror", "mp4", "$xerror"},
        {"AlwaysSucceeds", "mkv", "0"},
        {"AlwaysSucceeds", "mp4", "0"},
        {"RealDisk", "mkv", nullptr},
        {"RealDisk", "mp4", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.container);
        TempDir dir;
        const std::string name = std::string("v.") + c.container;
        std::string folder = dir.dir();
        ProcessOptions options;
        if (c.exitCode != nullptr) {
            // What the full disk left: the first 40 KB of a whole video, without its end.
            const std::string whole = dir.path(std::string("whole.") + c.container);
            ASSERT_EQ(runLoader({"--headless", "--keys", "0:enter", "--max-ms", "3000", "--record", whole}).exitCode, 124);
            const std::string script = "#!/bin/sh\nxerror=0\nfor arg; do [ \"$arg\" = -xerror ] && xerror=1; done\n"
                                       "cat <&3 >/dev/null & cat >/dev/null; wait\n"
                                       "head -c 40000 '" + whole + "' > \"${arg#file:}\"\n"
                                       "echo \"Error writing trailer of $arg: No space left on device\" >&2\n"
                                       "exit " + std::string(c.exitCode) + "\n";
            options.withEnv(fakeFfmpeg(dir, script));
            std::filesystem::remove(whole);
        } else {
            folder = dir.path("small");
            std::filesystem::create_directory(folder);
            if (runProgram({"mount", "-t", "tmpfs", "-o", "size=100k", "tmpfs", folder},
                           ProcessOptions().withErr(Output::Discard))
                    .exitCode != 0) {
                continue;  // mounting needs root
            }
        }
        const auto run = runLoader({"--headless", "--keys", "0:enter", "--max-ms", "8000", "--record",
                                    folder + "/" + name, "--trace", dir.path("t.txt")},
                                   options);
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_EQ(run.err.find("wrote"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("write " + folder + "/" + name), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(folder + "/" + name));
        EXPECT_EQ(hiddenFiles(folder), std::vector<std::string>{});
        EXPECT_EQ(traceProblem(dir.path("t.txt"), 1), "");
        if (c.exitCode == nullptr) runProgram({"umount", folder});
    }
}

TEST(HostileOutputs, AStoppedRunsWavGoesOnToTheRunsLastMoment) {
    if (!haveFfmpeg()) GTEST_SKIP() << "needs ffmpeg";
    TempDir dir;
    // A recording keeps the headless run near real time, so the stop comes in the middle of it.
    Process child(loaderCommand({"--headless", "--keys", "0:enter", "--record", dir.path("v.mkv"), "--wav",
                                 dir.path("a.wav"), "--trace", dir.path("t.txt")}));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    child.signal(SIGTERM);
    ASSERT_EQ(child.wait(), 255) << child.err();
    const auto lines = readLines(dir.path("t.txt"));
    ASSERT_FALSE(lines.empty());
    const std::uint64_t lastMs = std::stoull(lines.back().substr(5));
    const WavFile wav = parseWav(readFile(dir.path("a.wav")));
    ASSERT_TRUE(wav.valid);
    EXPECT_EQ(wav.samples.size(), lastMs * 49716 / 1000) << "the run ended at " << lastMs << " ms";
}

// ulimit -f: each write past the limit fails as on a full disk, the capture is reported with the
// system's reason and its temporary removed; nothing is killed half-way.
TEST(HostileOutputs, AFileSizeLimitIsMetLikeAFullDisk) {
    struct Case {
        const char* option;
        const char* name;
    };
    const Case cases[] = {
        {"--wav", "a.wav"},
        {"--trace", "t.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        TempDir dir;
        const std::string path = dir.path(c.name);
        const auto run = runLoader({"--headless", "--keys", "0:enter", "--max-ms", "20000", c.option, path},
                                   ProcessOptions().withFileSizeLimit(4096));
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_NE(run.err.find("could not write " + path + ": File too large"), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(path));
        EXPECT_EQ(hiddenFiles(dir.dir()), std::vector<std::string>{});
    }
}

// The folder a capture goes to is deleted while the run writes it: the message says why the
// file could not be written. The other capture goes to a FIFO that is read only once its pipe is
// full, which holds the run until the folder is gone.
TEST(HostileOutputs, ACaptureWhoseFolderIsDeletedSaysWhy) {
    struct Case {
        const char* option;
        const char* name;
        const char* throughFifo;
    };
    const Case cases[] = {
        {"--wav", "a.wav", "--trace"},
        {"--trace", "t.txt", "--wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        TempDir dir;
        const std::string folder = dir.path("gone");
        std::filesystem::create_directory(folder);
        const std::string fifo = dir.path("fifo");
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0);
        const int capacity = ::fcntl(reader, F_GETPIPE_SZ);
        Process child(loaderCommand({"--headless", "--keys", "0:enter", "--max-ms", "60000", c.option, folder + "/" + c.name,
                                     c.throughFifo, fifo}));
        int queued = 0;
        for (int tries = 0; tries < 6000 && queued < capacity && !child.ended(); ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            ::ioctl(reader, FIONREAD, &queued);
        }
        ASSERT_EQ(queued, capacity) << "the run never filled the pipe: " << child.err();
        std::filesystem::remove_all(folder);
        ::fcntl(reader, F_SETFL, 0);
        std::vector<char> buffer(1 << 16);
        while (::read(reader, buffer.data(), buffer.size()) > 0) {
        }
        ::close(reader);
        EXPECT_EQ(child.wait(), 1) << child.err();
        EXPECT_NE(child.err().find("could not write " + folder + "/" + c.name + ": No such file or directory"),
                  std::string::npos)
            << child.err();
    }
}

// A replaced output keeps the permission bits its owner gave it; a new one gets the umask's.
TEST(HostileOutputs, AReplacedOutputKeepsItsModeANewOneTakesTheUmask) {
    struct Case {
        const char* option;
        const char* name;
        bool needsFfmpeg;
    };
    const Case cases[] = {
        {"--trace", "t.txt", false}, {"--wav", "a.wav", false},     {"--dro", "a.dro", false},
        {"--snap", "s.png", false},  {"--snap", "s.bin", false}, {"--record", "v.mkv", true},
    };
    const bool haveFfmpeg = runProgram({"ffmpeg", "-version"}, ProcessOptions().withOut(Output::Discard)).exitCode == 0;
    const auto modeOf = [](const std::string& path) {
        struct stat seen {};
        return ::stat(path.c_str(), &seen) == 0 ? static_cast<int>(seen.st_mode & 07777) : -1;
    };
    const mode_t umaskWas = ::umask(002);
    for (const Case& c : cases) {
        if (c.needsFfmpeg && !haveFfmpeg) continue;
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string kept = dir.path(std::string("kept-") + c.name);
        const std::string fresh = dir.path(std::string("fresh-") + c.name);
        std::ofstream(kept) << "old\n";
        ASSERT_EQ(::chmod(kept.c_str(), 0600), 0);
        const bool snap = std::string(c.option) == "--snap";
        for (const std::string& path : {kept, fresh}) {
            const auto run = runLoader({"--headless", "--keys", "0:enter", "--max-ms", "500", c.option, snap ? "0:" + path : path});
            EXPECT_EQ(run.exitCode, 124) << run.err;
        }
        EXPECT_NE(readFile(kept), "old\n");
        EXPECT_EQ(modeOf(kept), 0600);
        EXPECT_EQ(modeOf(fresh), 0664);
    }
    ::umask(umaskWas);
}
