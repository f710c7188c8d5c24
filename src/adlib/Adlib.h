#pragma once

#include <cstdint>

namespace show {

// The sound module: one FM voice on channel 0 of the OPL2 chip at 388h/389h.

// Whether ADLSound has set up the chip yet.
extern bool Inited;

// Start-up of the sound module: the chip is left alone until the first tone.
void InitAdlibModule();

// Writes M into register N, each port write followed by its status-port waits.
void Play_SB(std::uint8_t N, std::uint8_t M);
// The chip's initialisation: test bits, channel 0 keyed off, timers masked.
void Init_SB();
// The instrument of channel 0.
void Reset_SB();
// Keys channel 0 off (by initialising the chip again) so the tone releases.
void AdlNoSound();
// Starts the note of the first Notes entry above Hz; none for 7902 Hz and more.
void ADLSound(std::int32_t Hz);

}  // namespace show
