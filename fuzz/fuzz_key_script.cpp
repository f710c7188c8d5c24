// The --keys text: any bytes either parse into keys in time order or give a message.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "runtime/dos/KeyScript.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view script(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto keys = rt::parseKeyScript(script, error);
    if (!keys) {
        if (error.empty()) std::abort();
        return 0;
    }
    // Only the empty script has no keys.
    if (keys->empty() != script.empty()) std::abort();
    std::uint64_t last = 0;
    for (const auto& key : *keys) {
        if (key.timeMs < last || key.timeMs > rt::kLatestScriptMs) std::abort();
        // Ctrl-Break is the only key whose buffer entry is 0000h.
        if (key.key.ctrlBreak != (key.key.code == 0)) std::abort();
        last = key.timeMs;
    }
    return 0;
}
