#pragma once

namespace show {

void gameover();

}  // namespace show
