#include "scenes/ponggame.h"

namespace show {

void ponggame() {}

}  // namespace show
