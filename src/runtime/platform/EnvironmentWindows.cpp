#include "runtime/platform/Environment.h"

#include <cstdlib>

namespace platform {

void setVariable(const char* name, const char* value) { _putenv_s(name, value); }

// An empty value removes the variable.
void removeVariable(const char* name) { _putenv_s(name, ""); }

}  // namespace platform
