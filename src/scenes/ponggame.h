#pragma once

namespace show {

void ponggame();

}  // namespace show
