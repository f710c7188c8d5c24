#pragma once

namespace show {

void textbreakout();

}  // namespace show
