/*
 * Changes the process environment through setenv and unsetenv, replacing existing values.
 */
#include "runtime/platform/Environment.h"

#include <cstdlib>

namespace platform {

void setVariable(const char* name, const char* value) { setenv(name, value, 1); }

void removeVariable(const char* name) { unsetenv(name); }

}  // namespace platform
