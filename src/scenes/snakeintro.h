#pragma once

namespace show {

void snakeintro();

}  // namespace show
