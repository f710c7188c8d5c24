#include "scenes/orbitdots.h"

namespace show {

void orbitdots() {}

}  // namespace show
