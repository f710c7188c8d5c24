#pragma once

namespace show {

void orbitdots();

}  // namespace show
