/*
 * Routes console events to the stop function and prepares the standard streams and arguments for
 * Windows. The system runs the event handler on a thread of its own, so the function is passed to
 * it through an atomic pointer. Arguments are taken from the wide command line instead of argv, so
 * characters outside the ANSI code page survive.
 */
#include "runtime/platform/Console.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>

#include <atomic>
#include <cstdio>

#include "runtime/platform/Text.h"

namespace platform {
namespace {

std::atomic<void (*)()> stopCall{nullptr};

BOOL WINAPI onConsoleEvent(DWORD event) {
    const auto stop = stopCall.load();
    // FALSE hands the event on to the next handler, in the end the system's own, which ends the
    // process.
    if (stop == nullptr) return FALSE;
    stop();
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            return TRUE;
        default:
            // The system ends the process as soon as this returns: the main thread finishes the run
            // and exits, within the few seconds the system gives.
            Sleep(INFINITE);
            return TRUE;
    }
}

}  // namespace

void onStopRequests(void (*stop)()) {
    // Stored before the handler is registered: an event that comes at once already finds the
    // function.
    stopCall.store(stop);
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

void prepareStandardStreams() {
    for (const DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        const HANDLE handle = GetStdHandle(which);
        if (handle != nullptr && handle != INVALID_HANDLE_VALUE) continue;
        std::FILE* stream = which == STD_INPUT_HANDLE ? stdin : which == STD_OUTPUT_HANDLE ? stdout : stderr;
        std::freopen("NUL", which == STD_INPUT_HANDLE ? "rb" : "wb", stream);
    }
    for (std::FILE* stream : {stdin, stdout, stderr}) _setmode(_fileno(stream), _O_BINARY);
}

int copyOfStandardError() { return _dup(_fileno(stderr)); }

void fileSizeLimitFailsWrites() {}

std::vector<std::string> utf8Arguments(int argc, const char* const* argv) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) return {argv, argv + argc};
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i) arguments.push_back(utf8Of(wide[i]));
    // The array and its strings are one block, freed together once they are copied.
    LocalFree(wide);
    return arguments;
}

}  // namespace platform
