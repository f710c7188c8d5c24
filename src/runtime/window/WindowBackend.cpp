#include "runtime/window/WindowBackend.h"

namespace rt {

std::unique_ptr<Backend> createWindowBackend(const host::Options&, std::string& error) {
    error = "the window backend is not available";
    return nullptr;
}

}  // namespace rt
