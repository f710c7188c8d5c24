#pragma once

namespace show {

void showcredits();

}  // namespace show
