// Built with the core's own source, so that the per-operator steps it keeps to itself can be
// called one channel at a time. The order of every step that runs is OPL3_Generate's.
#include <nukedopl.c>

#include "OplRest.h"

enum {
    kChannels = 18,
    kEveryChannel = (1u << kChannels) - 1,
    // Channels 6-8 play the percussion in rhythm mode, where their operators mix one another's phases.
    kRhythmChannels = (1u << 6) | (1u << 7) | (1u << 8),
};

// The operator slots (0-35, the core's order) of the channels in a set.
static uint64_t channelSlots(uint32_t channels) {
    uint64_t slots = 0;
    for (uint32_t m = channels; m; m &= m - 1) {
        const unsigned first = ch_slot[__builtin_ctz(m)];
        slots |= (1ull << first) | (1ull << (first + 3));
    }
    return slots;
}

static uint64_t slotRange(unsigned first, unsigned end) { return ((1ull << end) - 1) & ~((1ull << first) - 1); }

static Bit16s channelSum(const opl3_channel* channel) {
    Bit16s accm = 0;
    for (int jj = 0; jj < 4; jj++) {
        accm += *channel->out[jj];
    }
    return accm;
}

// What a resting channel must keep: every value its next update reads that the update itself writes.
typedef struct Held {
    Bit16s out[2];
    Bit16s prout[2];
    Bit16s fbmod[2];
} Held;

static int mayRest(const opl3_channel* channel) {
    return channel->f_num == 0 && channel->slots[0]->eg_gen == envelope_gen_num_off &&
           channel->slots[1]->eg_gen == envelope_gen_num_off;
}

static Held held(const opl3_channel* channel) {
    Held h;
    for (int i = 0; i < 2; ++i) {
        h.out[i] = channel->slots[i]->out;
        h.prout[i] = channel->slots[i]->prout;
        h.fbmod[i] = channel->slots[i]->fbmod;
    }
    return h;
}

static int sameHeld(const Held* a, const Held* b) {
    for (int i = 0; i < 2; ++i) {
        if (a->out[i] != b->out[i] || a->prout[i] != b->prout[i] || a->fbmod[i] != b->fbmod[i]) return 0;
    }
    return 1;
}

void OplRest_reset(OplRest* rest) {
    rest->running = kEveryChannel;
    rest->restingMix[0] = rest->restingMix[1] = 0;
    rest->restingMixFor = 0;
    rest->whole = 0;
}

static uint32_t writtenChannels(const opl3_chip* chip, Bit16u reg) {
    Bit8u regm = reg & 0xff;
    switch (regm & 0xf0) {
    case 0x20: case 0x30: case 0x40: case 0x50: case 0x60: case 0x70: case 0x80: case 0x90: case 0xe0: case 0xf0:
        if (ad_slot[regm & 0x1f] >= 0) {
            return 1u << (chip->slot[ad_slot[regm & 0x1f]].channel - chip->channel);
        }
        return 0;
    case 0xa0: case 0xc0:
        return (regm & 0x0f) < 9 ? 1u << (regm & 0x0f) : 0;
    case 0xb0:
        if (regm == 0xbd) return kRhythmChannels;
        return (regm & 0x0f) < 9 ? 1u << (regm & 0x0f) : 0;
    default:
        // 08h's note select is read only when a channel's frequency is written; the others hold no
        // channel state in this core.
        return 0;
    }
}

// The channels a write wakes.
static uint32_t wake(OplRest* rest, const opl3_chip* chip, Bit16u reg) {
    if (reg & 0x100) {
        rest->whole = 1;
        rest->running = kEveryChannel;
        return kEveryChannel;
    }
    const uint32_t channels = writtenChannels(chip, reg);
    rest->running |= channels;
    return channels;
}

void OplRest_written(OplRest* rest, const opl3_chip* chip, Bit16u reg) { wake(rest, chip, reg); }

// The steps of a slot's update before its output: feedback, phase, envelope.
static void advanceSlot(opl3_slot* slot) {
    OPL3_SlotCalcFB(slot);
    OPL3_PhaseGenerate(slot);
    OPL3_EnvelopeCalc(slot);
}

// The operator steps of OPL3_Generate, for the slots in a set from first to end, in its order.
#define EACH_SLOT(slots, first, end) \
    for (uint64_t m_ = (slots) & slotRange(first, end); m_ && ((ii = __builtin_ctzll(m_)), 1); m_ &= m_ - 1)

// Each mix sums every channel's four outputs; the resting channels' sums stand still, so they are
// added up once for each set of them (the mix wraps as the core's does, in any order).
static void sumResting(OplRest* rest, const opl3_chip* chip, uint32_t resting) {
    rest->restingMix[0] = rest->restingMix[1] = 0;
    for (unsigned c = 0; c < kChannels; ++c) {
        if (!(resting & (1u << c))) continue;
        Bit16s accm = channelSum(&chip->channel[c]);
        rest->restingMix[0] += (Bit16s)(accm & chip->channel[c].cha);
        rest->restingMix[1] += (Bit16s)(accm & chip->channel[c].chb);
    }
    rest->restingMixFor = resting;
}

static Bit32s mix(const opl3_chip* chip, uint32_t running, Bit32s resting, int side) {
    Bit32s sum = resting;
    for (uint32_t m = running; m; m &= m - 1) {
        const opl3_channel* channel = &chip->channel[__builtin_ctz(m)];
        sum += (Bit16s)(channelSum(channel) & (side == 0 ? channel->cha : channel->chb));
    }
    return sum;
}

void OplRest_generate(OplRest* rest, opl3_chip* chip, Bit16s* buf) {
    if (rest->whole) {
        OPL3_Generate(chip, buf);
        return;
    }
    Bit8u ii;
    const int rhythm = (chip->rhy & 0x20) != 0;
    const uint32_t running = rest->running | (rhythm ? kRhythmChannels : 0);
    const uint64_t slots = channelSlots(running);
    if (rest->restingMixFor != (kEveryChannel & ~running)) sumResting(rest, chip, kEveryChannel & ~running);

    // The channels that may come to rest at this sample, with what they hold before it.
    uint32_t settling = 0;
    Held before[kChannels];
    for (uint32_t m = running & ~(rhythm ? kRhythmChannels : 0); m; m &= m - 1) {
        unsigned c = __builtin_ctz(m);
        if (mayRest(&chip->channel[c])) {
            settling |= 1u << c;
            before[c] = held(&chip->channel[c]);
        }
    }

    buf[1] = OPL3_ClipSample(chip->mixbuff[1]);

    EACH_SLOT(slots, 0, 12) {
        advanceSlot(&chip->slot[ii]);
        OPL3_SlotGenerate(&chip->slot[ii]);
    }

    EACH_SLOT(slots, 12, 15) advanceSlot(&chip->slot[ii]);

    if (rhythm) {
        OPL3_GenerateRhythm1(chip);
    } else {
        EACH_SLOT(slots, 12, 15) OPL3_SlotGenerate(&chip->slot[ii]);
    }

    chip->mixbuff[0] = mix(chip, running, rest->restingMix[0], 0);

    EACH_SLOT(slots, 15, 18) advanceSlot(&chip->slot[ii]);

    if (rhythm) {
        OPL3_GenerateRhythm2(chip);
    } else {
        EACH_SLOT(slots, 15, 18) OPL3_SlotGenerate(&chip->slot[ii]);
    }

    buf[0] = OPL3_ClipSample(chip->mixbuff[0]);

    EACH_SLOT(slots, 18, 36) {
        advanceSlot(&chip->slot[ii]);
        OPL3_SlotGenerate(&chip->slot[ii]);
    }

    chip->mixbuff[1] = mix(chip, running, rest->restingMix[1], 1);

    OPL3_NoiseGenerate(chip);

    if ((chip->timer & 0x3f) == 0x3f) {
        chip->tremolopos = (chip->tremolopos + 1) % 210;
    }
    if (chip->tremolopos < 105) {
        chip->tremolo = chip->tremolopos >> chip->tremoloshift;
    } else {
        chip->tremolo = (210 - chip->tremolopos) >> chip->tremoloshift;
    }

    if ((chip->timer & 0x3ff) == 0x3ff) {
        chip->vibpos = (chip->vibpos + 1) & 7;
    }

    chip->timer++;

    // A channel written at the end of this sample cannot come to rest at it.
    uint32_t woken = 0;
    while (chip->writebuf[chip->writebuf_cur].time <= chip->writebuf_samplecnt) {
        if (!(chip->writebuf[chip->writebuf_cur].reg & 0x200)) {
            break;
        }
        chip->writebuf[chip->writebuf_cur].reg &= 0x1ff;
        OPL3_WriteReg(chip, chip->writebuf[chip->writebuf_cur].reg, chip->writebuf[chip->writebuf_cur].data);
        woken |= wake(rest, chip, chip->writebuf[chip->writebuf_cur].reg);
        chip->writebuf_cur = (chip->writebuf_cur + 1) % OPL_WRITEBUF_SIZE;
    }
    chip->writebuf_samplecnt++;

    // Neither phase moved and the envelopes are off: an update that gave back the same outputs and
    // feedback gives them back at every later sample, whatever the tremolo, vibrato and timer do.
    for (uint32_t m = settling & ~woken; m; m &= m - 1) {
        unsigned c = __builtin_ctz(m);
        Held after = held(&chip->channel[c]);
        if (sameHeld(&before[c], &after)) rest->running &= ~(1u << c);
    }
}
