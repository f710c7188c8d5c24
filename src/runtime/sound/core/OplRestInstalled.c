// With the installed libadplug the core's own functions are out of reach: every sample is the full
// update, and the channels at rest are not tracked.
#include "OplRest.h"

void OplRest_reset(OplRest* rest) {
    rest->running = (1u << 18) - 1;
    rest->whole = 1;
}

void OplRest_written(OplRest* rest, const opl3_chip* chip, Bit16u reg) {
    (void)rest;
    (void)chip;
    (void)reg;
}

void OplRest_generate(OplRest* rest, opl3_chip* chip, Bit16s* buf) {
    (void)rest;
    OPL3_Generate(chip, buf);
}
