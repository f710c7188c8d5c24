#ifndef LOADER_OPL_REST_H
#define LOADER_OPL_REST_H

// Generating the Nuked core's samples without updating the channels at rest. A channel rests when
// a sample's update leaves it as it was and no later sample can change it: both operators'
// envelopes are off (fully attenuated) and its F-number is 0, so neither phase moves, and its
// outputs and feedback came back unchanged. Only a register write can wake it, so every write
// is reported here. The samples are the core's own, bit for bit.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#include <adplug/nukedopl.h>

typedef struct OplRest {
    // Bit n: channel n (0-17) is updated at every sample.
    uint32_t running;
    // The resting channels' share of the two mixes, for the resting set it was summed over.
    Bit32s restingMix[2];
    uint32_t restingMixFor;
    // Set by a write to the second register bank (OPL3 mode, four-operator pairs): from then on
    // every sample is the core's full update, since channels no longer stand alone.
    int whole;
} OplRest;

// After OPL3_Reset: every channel runs until a sample shows it at rest.
void OplRest_reset(OplRest* rest);
// After OPL3_WriteReg(chip, reg, value): wakes the channels the register belongs to.
void OplRest_written(OplRest* rest, const opl3_chip* chip, Bit16u reg);
// In place of OPL3_Generate(chip, buf), with the same result.
void OplRest_generate(OplRest* rest, opl3_chip* chip, Bit16s* buf);

#ifdef __cplusplus
}
#endif

#endif
