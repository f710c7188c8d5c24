#include "scenes/gameover.h"

namespace show {

void gameover() {}

}  // namespace show
