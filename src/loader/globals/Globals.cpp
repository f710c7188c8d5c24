/*
 * Holds the shared variables and resets them in place, which keeps the header's references bound.
 */
#include "loader/globals/Globals.h"

namespace show {

Globals globals;

void clearGlobals() { globals = Globals{}; }

}  // namespace show
