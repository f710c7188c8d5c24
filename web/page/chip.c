// The audio worklet's chip: Debian adplug's Nuked OPL3 core in its OPL2-compatible mode, as the
// native program runs it, one sample at the chip's own 49,716 Hz per output sample, with the
// channels at rest left alone as there.
#include "OplRest.h"

static opl3_chip chip;
static OplRest rest;
static Bit16s block[128];

__attribute__((export_name("reset"))) void reset(void) {
    OPL3_Reset(&chip, 49716);
    OplRest_reset(&rest);
}

__attribute__((export_name("write"))) void write(int reg, int value) {
    OPL3_WriteReg(&chip, (Bit16u)reg, (Bit8u)value);
    OplRest_written(&rest, &chip, (Bit16u)reg);
}

// Generates count (at most 128) samples, the core's left output, into the block.
__attribute__((export_name("render"))) void render(int count) {
    for (int i = 0; i < count; ++i) {
        Bit16s frame[2];
        OplRest_generate(&rest, &chip, frame);
        block[i] = frame[0];
    }
}

__attribute__((export_name("block"))) Bit16s* blockAddress(void) { return block; }
