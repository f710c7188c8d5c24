#pragma once

#include <string>

namespace platform {

// UTF-8 to UTF-16 and back, for the system's wide calls; an invalid sequence becomes U+FFFD.
std::wstring wideOf(const std::string& utf8);
std::string utf8Of(const std::wstring& wide);

}  // namespace platform
