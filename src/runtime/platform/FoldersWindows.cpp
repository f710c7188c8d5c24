/*
 * Finds the settings and state folders from the user's environment variables and reads small files
 * through Win32 calls. Folder names come back in UTF-8 with forward slashes. A missing file gives
 * nothing and leaves problem untouched, while other failures put a reason there.
 */
#include "runtime/platform/Folders.h"

#include <windows.h>

#include "runtime/platform/Text.h"

namespace platform {
namespace {

std::string environmentFolder(const wchar_t* variable) {
    wchar_t value[MAX_PATH + 1];
    const DWORD size = GetEnvironmentVariableW(variable, value, MAX_PATH + 1);
    // On success the size excludes the ending zero; when the buffer is too small it is the size
    // needed, zero included. With MAX_PATH at 260, a value of 260 characters fits, and one of 261
    // returns 262 and is refused.
    if (size == 0 || size > MAX_PATH) return "";
    std::string folder = utf8Of(std::wstring(value, size));
    for (auto& ch : folder) {
        if (ch == '\\') ch = '/';
    }
    return folder;
}

}  // namespace

std::string configFolder() { return environmentFolder(L"APPDATA"); }

std::string stateFolder() { return environmentFolder(L"LOCALAPPDATA"); }

std::optional<std::string> readSmallFile(const std::string& path, std::size_t largest, std::string& problem) {
    const HANDLE file = CreateFileW(wideOf(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD why = GetLastError();
        if (why != ERROR_FILE_NOT_FOUND && why != ERROR_PATH_NOT_FOUND) problem = "cannot be read";
        return std::nullopt;
    }
    std::string text;
    if (GetFileType(file) != FILE_TYPE_DISK) {
        problem = "not a regular file";
    } else {
        char buffer[4096];
        for (;;) {
            DWORD got = 0;
            if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
                problem = "cannot be read";
                break;
            }
            // A successful read of zero bytes is the end of the file.
            if (got == 0) break;
            text.append(buffer, got);
            if (text.size() > largest) {
                problem = "larger than " + std::to_string(largest) + " bytes";
                break;
            }
        }
    }
    CloseHandle(file);
    // Text already read is dropped once there is a problem; problem has to be empty on entry.
    if (!problem.empty()) return std::nullopt;
    return text;
}

}  // namespace platform
