#pragma once

namespace platform {

// Sets or removes one variable of the program's own environment, as getenv sees it afterwards.
void setVariable(const char* name, const char* value);
void removeVariable(const char* name);

}  // namespace platform
