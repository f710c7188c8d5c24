#include "runtime/platform/ChildProcess.h"

#include <io.h>
#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

#include <algorithm>
#include <atomic>
#include <mutex>

#include "runtime/platform/Text.h"

namespace platform {
namespace {

// What a pipe of ours holds for the child before it waits: a whole video frame, or seconds of sound.
constexpr std::size_t kPipeBytes = 1 << 20;

// A handle the child inherits is inheritable only while it starts: two children started at once
// would each inherit the other's pipe, and one would never see the end of its input.
std::mutex& startingChild() {
    static std::mutex starting;
    return starting;
}

std::wstring pipeName() {
    static std::atomic<unsigned> made{0};
    return L"\\\\.\\pipe\\loader-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(made++);
}

// One argument as the C runtime's parser takes it apart again: quoted when it holds a space, a tab
// or a quote, with the backslashes before a quote (or before the closing quote) doubled.
std::wstring quoted(const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t ch : arg) {
        if (ch == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(ch == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += ch;
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

HANDLE inheritableCopy(HANDLE handle) {
    HANDLE copy = nullptr;
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE ||
        !DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS)) {
        SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        return CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                           OPEN_EXISTING, 0, nullptr);
    }
    return copy;
}

std::string systemMessage(DWORD code) {
    wchar_t* text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message = text != nullptr ? utf8Of(text) : "error " + std::to_string(code);
    if (text != nullptr) LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.')) {
        message.pop_back();
    }
    return message;
}

// Our end of a named pipe the child reads, written with overlapped calls that never wait. What it
// takes is kept here until the system has it: before the child opens the pipe, and while a write
// is under way (whose bytes must stay where they are).
struct Outbound {
    enum class Phase { connecting, idle, writing };
    HANDLE pipe = INVALID_HANDLE_VALUE;
    HANDLE event = nullptr;
    OVERLAPPED io{};
    Phase phase = Phase::idle;
    std::vector<std::uint8_t> inFlight;
    std::vector<std::uint8_t> waiting;
    bool broken = true;  // until it is open

    bool open(const std::wstring& name) {
        pipe = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_OUTBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
                                kPipeBytes, 0, 0, nullptr);
        event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (pipe == INVALID_HANDLE_VALUE || event == nullptr) return false;
        broken = false;
        io = {};
        io.hEvent = event;
        if (ConnectNamedPipe(pipe, &io)) {
            phase = Phase::idle;
        } else if (GetLastError() == ERROR_IO_PENDING) {
            phase = Phase::connecting;
        } else if (GetLastError() == ERROR_PIPE_CONNECTED) {
            phase = Phase::idle;
        } else {
            return false;
        }
        return true;
    }

    // Collects what the system finished and hands it the next bytes; reader: the child, whose end
    // means that what is still here can never go.
    void advance(HANDLE reader) {
        if (broken || pipe == INVALID_HANDLE_VALUE) return;
        for (;;) {
            if (phase != Phase::idle) {
                DWORD moved = 0;
                if (!GetOverlappedResult(pipe, &io, &moved, FALSE)) {
                    const DWORD why = GetLastError();
                    if (why == ERROR_IO_INCOMPLETE) {
                        if (reader == nullptr || WaitForSingleObject(reader, 0) == WAIT_OBJECT_0) breakOff();
                        return;
                    }
                    if (phase != Phase::connecting || why != ERROR_PIPE_CONNECTED) {
                        breakOff();
                        return;
                    }
                }
                if (phase == Phase::writing) {
                    inFlight.erase(inFlight.begin(), inFlight.begin() + std::min<std::size_t>(moved, inFlight.size()));
                }
                phase = Phase::idle;
            }
            if (inFlight.empty()) inFlight.swap(waiting);
            if (inFlight.empty()) return;
            ResetEvent(event);
            io = {};
            io.hEvent = event;
            if (!WriteFile(pipe, inFlight.data(), static_cast<DWORD>(inFlight.size()), nullptr, &io) &&
                GetLastError() != ERROR_IO_PENDING) {
                breakOff();
                return;
            }
            phase = Phase::writing;
        }
    }

    std::size_t held() const { return inFlight.size() + waiting.size(); }

    // The call under way ends before its bytes go.
    void settle() {
        if (phase == Phase::idle) return;
        DWORD moved = 0;
        CancelIoEx(pipe, &io);
        GetOverlappedResult(pipe, &io, &moved, TRUE);
        phase = Phase::idle;
    }

    void breakOff() {
        settle();
        broken = true;
        inFlight.clear();
        waiting.clear();
    }

    void close() {
        if (pipe != INVALID_HANDLE_VALUE) {
            settle();
            CloseHandle(pipe);
        }
        if (event != nullptr) CloseHandle(event);
        pipe = INVALID_HANDLE_VALUE;
        event = nullptr;
        broken = true;
    }
};

}  // namespace

std::optional<std::string> findOnPath(const std::string& name) {
    const DWORD size = GetEnvironmentVariableW(L"PATH", nullptr, 0);
    std::wstring dirs(size, L'\0');
    dirs.resize(GetEnvironmentVariableW(L"PATH", dirs.data(), size));
    const std::wstring file = wideOf(name) + L".exe";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        const std::size_t end = std::min(dirs.find(L';', start), dirs.size());
        std::wstring dir = dirs.substr(start, end - start);
        start = end + 1;
        std::erase(dir, L'"');
        if (dir.empty()) continue;
        if (dir.back() != L'\\' && dir.back() != L'/') dir += L'\\';
        const std::wstring candidate = dir + file;
        const DWORD attributes = GetFileAttributesW(candidate.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return utf8Of(candidate);
    }
    return std::nullopt;
}

std::string howToGetFfmpeg() {
    return "get a Windows build from https://ffmpeg.org/download.html and put the folder holding ffmpeg.exe on PATH";
}

struct ChildProcess::State {
    HANDLE process = nullptr;
    HANDLE job = nullptr;
    Outbound pipes[2];
    SecondInput second;

    void release() {
        if (process != nullptr) CloseHandle(process);
        // The job's last handle: anything the child started ends with it.
        if (job != nullptr) CloseHandle(job);
        process = nullptr;
        job = nullptr;
    }
};

ChildProcess::ChildProcess() : state_(std::make_unique<State>()) { state_->second.path = utf8Of(pipeName()); }

ChildProcess::~ChildProcess() {
    if (running()) kill();
    closeInputs();
}

const ChildProcess::SecondInput& ChildProcess::secondInput() const { return state_->second; }

bool ChildProcess::running() const { return state_->process != nullptr; }

bool ChildProcess::start(const std::string& program, const std::vector<std::string>& args, Inputs inputs,
                         std::string& error) {
    std::lock_guard starting(startingChild());
    State& s = *state_;
    const auto failed = [&](DWORD code) {
        error = "cannot start " + program + ": " + systemMessage(code);
        closeInputs();
        s.release();
        return false;
    };
    // Ended with this program, however it ends: the job's last handle is ours.
    s.job = CreateJobObjectW(nullptr, nullptr);
    if (s.job == nullptr) return failed(GetLastError());
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(s.job, JobObjectExtendedLimitInformation, &limits, sizeof(limits));

    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE input = INVALID_HANDLE_VALUE;
    if (inputs == Inputs::twoPipes) {
        const std::wstring inputName = pipeName();
        if (!s.pipes[0].open(inputName) || !s.pipes[1].open(wideOf(s.second.path))) return failed(GetLastError());
        input = CreateFileW(inputName.c_str(), GENERIC_READ, 0, &inherit, OPEN_EXISTING, 0, nullptr);
    } else {
        input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
    }
    if (input == INVALID_HANDLE_VALUE) return failed(GetLastError());
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof(startup);
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    HANDLE given[3] = {input, inheritableCopy(reinterpret_cast<HANDLE>(_get_osfhandle(1))),
                       inheritableCopy(reinterpret_cast<HANDLE>(_get_osfhandle(2)))};
    startup.StartupInfo.hStdInput = given[0];
    startup.StartupInfo.hStdOutput = given[1];
    startup.StartupInfo.hStdError = given[2];
    // The child inherits these three only, not the files this program has open, which it would
    // keep from being renamed into place while it runs.
    SIZE_T listBytes = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &listBytes);
    std::vector<unsigned char> list(listBytes);
    startup.lpAttributeList = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list.data());
    const bool listed = InitializeProcThreadAttributeList(startup.lpAttributeList, 1, 0, &listBytes) &&
                        UpdateProcThreadAttribute(startup.lpAttributeList, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, given,
                                                  sizeof(given), nullptr, nullptr);
    std::wstring commandLine;
    for (const std::string& arg : args) commandLine += (commandLine.empty() ? L"" : L" ") + quoted(wideOf(arg));
    PROCESS_INFORMATION started{};
    // A console of its own, without a window: the console's Ctrl+C reaches this program only.
    const BOOL made = listed && CreateProcessW(wideOf(program).c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                               EXTENDED_STARTUPINFO_PRESENT | CREATE_SUSPENDED | CREATE_NEW_PROCESS_GROUP |
                                                   CREATE_NO_WINDOW,
                                               nullptr, nullptr, &startup.StartupInfo, &started);
    const DWORD why = GetLastError();
    if (listed) DeleteProcThreadAttributeList(startup.lpAttributeList);
    for (const HANDLE handle : given) {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
    if (!made) return failed(why);
    AssignProcessToJobObject(s.job, started.hProcess);
    ResumeThread(started.hThread);
    CloseHandle(started.hThread);
    s.process = started.hProcess;
    return true;
}

long long ChildProcess::write(Pipe pipe, const std::uint8_t* bytes, std::size_t count) {
    Outbound& out = state_->pipes[static_cast<int>(pipe)];
    out.advance(state_->process);
    if (out.broken) return -1;
    if (out.held() >= kPipeBytes) return 0;
    const std::size_t taken = std::min(count, kPipeBytes - out.held());
    out.waiting.insert(out.waiting.end(), bytes, bytes + taken);
    out.advance(state_->process);
    return static_cast<long long>(taken);
}

// Waits on both pipes, and moves both on: a child reads its inputs in time order, and may wait for
// the sound kept here (before it opened the pipe) while the picture's pipe is full.
void ChildProcess::waitForRoom(Pipe, int ms) {
    std::vector<HANDLE> events;
    for (Outbound& out : state_->pipes) {
        out.advance(state_->process);
        if (!out.broken && out.phase != Outbound::Phase::idle) events.push_back(out.event);
    }
    if (state_->process != nullptr) events.push_back(state_->process);
    if (events.empty()) {
        Sleep(static_cast<DWORD>(ms));
    } else {
        WaitForMultipleObjects(static_cast<DWORD>(events.size()), events.data(), FALSE, static_cast<DWORD>(ms));
    }
    for (Outbound& out : state_->pipes) out.advance(state_->process);
}

bool ChildProcess::holdsBack(Pipe pipe) {
    Outbound& out = state_->pipes[static_cast<int>(pipe)];
    out.advance(state_->process);
    return !out.broken && out.held() > 0;
}

void ChildProcess::closeInputs() {
    for (Outbound& out : state_->pipes) out.close();
}

std::optional<bool> ChildProcess::waitEnded(int ms) {
    State& s = *state_;
    if (s.process == nullptr) return false;
    if (WaitForSingleObject(s.process, static_cast<DWORD>(ms)) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 1;
    const bool ended = GetExitCodeProcess(s.process, &code) && code == 0;
    s.release();
    return ended;
}

void ChildProcess::kill() {
    State& s = *state_;
    if (s.process == nullptr) return;
    TerminateJobObject(s.job, 1);
    TerminateProcess(s.process, 1);
    WaitForSingleObject(s.process, INFINITE);
    s.release();
}

ChildProcess::CpuTime ChildProcess::cpuTime() const {
    CpuTime time;
    const State& s = *state_;
    if (s.process == nullptr) return time;
    const auto ticks = [](const FILETIME& t) { return (std::uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime; };
    FILETIME created{}, exited{}, kernel{}, user{};
    // The sum of its threads' times, which is GetProcessTimes' but for threads that have ended
    // (only a change counts). Wine gives the times of the process asking for another process's,
    // but each thread's as it runs.
    const DWORD id = GetProcessId(s.process);
    const HANDLE threads = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (threads != INVALID_HANDLE_VALUE) {
        THREADENTRY32 entry{};
        entry.dwSize = sizeof(entry);
        for (BOOL more = Thread32First(threads, &entry); more; more = Thread32Next(threads, &entry)) {
            if (entry.th32OwnerProcessID != id) continue;
            const HANDLE thread = OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ThreadID);
            if (thread == nullptr) continue;
            if (GetThreadTimes(thread, &created, &exited, &kernel, &user)) time.used += ticks(kernel) + ticks(user);
            CloseHandle(thread);
        }
        CloseHandle(threads);
    }
    time.running = WaitForSingleObject(s.process, 0) == WAIT_TIMEOUT;
    return time;
}

}  // namespace platform
