#include "scenes/textbreakout.h"

namespace show {

void textbreakout() {}

}  // namespace show
