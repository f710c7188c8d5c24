// A settings file's text, as a user, a tool or a broken disk could leave it. Parsing never
// crashes or recurses without bound, a refusal always says why (the warning shows it on one
// line), and what parses is within the ranges the window relies on and reads back the same
// once written.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "runtime/host/Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto settings = host::parseSettings(text, error);
    if (!settings) {
        if (error.empty()) std::abort();
        return 0;
    }
    if (settings->size && (settings->size->width < rt::kSmallestWindow.width || settings->size->width > 16384 ||
                           settings->size->height < rt::kSmallestWindow.height || settings->size->height > 16384)) {
        std::abort();
    }
    if (settings->volumePercent && (*settings->volumePercent < 0 || *settings->volumePercent > 100)) std::abort();
    const auto back = host::parseSettings(host::formatSettings(*settings), error);
    if (!back || *back != *settings) std::abort();
    return 0;
}
