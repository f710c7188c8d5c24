#pragma once

namespace show {

// Start-up of the sound module: the chip is left alone until the first tone.
void InitAdlibModule();

}  // namespace show
