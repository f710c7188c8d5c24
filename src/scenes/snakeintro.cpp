#include "scenes/snakeintro.h"

namespace show {

void snakeintro() {}

}  // namespace show
