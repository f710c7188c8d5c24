#include "scenes/showcredits.h"

namespace show {

void showcredits() {}

}  // namespace show
