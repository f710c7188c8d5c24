#include "adlib/Adlib.h"

namespace show {

void InitAdlibModule() {}

}  // namespace show
