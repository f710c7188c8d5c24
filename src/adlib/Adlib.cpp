#include "adlib/Adlib.h"

#include "lang/ForLoop.h"
#include "runtime/dos/System.h"

namespace show {

bool Inited = false;

namespace {

constexpr std::uint16_t kAddressPort = 0x388;
constexpr std::uint16_t kDataPort = 0x389;
// Status reads that give the chip time to recover after an address and a data write.
constexpr int kReadsAfterAddress = 6;
constexpr int kReadsAfterData = 35;

}  // namespace

void InitAdlibModule() { Inited = false; }

void Play_SB(std::uint8_t N, std::uint8_t M) {
    std::uint8_t Loop = 0;
    [[maybe_unused]] std::uint8_t Temp = 0;
    PortOut(kAddressPort, N);
    ForTo(Loop, 1, kReadsAfterAddress, [&] { Temp = PortIn(kAddressPort); });
    PortOut(kDataPort, M);
    ForTo(Loop, 1, kReadsAfterData, [&] { Temp = PortIn(kAddressPort); });
}

void Init_SB() {
    Play_SB(0x01, 0x00);  // 01h test / wave-select enable: all clear
    Play_SB(0x01, 0x20);  // 01h test / wave-select enable: wave select enabled
    Play_SB(0xB0, 0x11);  // B0h key-on / block / F-number high, channel 0: key off, block 4
    Play_SB(0x04, 0x60);  // 04h timer control: timers 1 and 2 masked
    Play_SB(0x04, 0x80);  // 04h timer control: IRQ reset
}

void Reset_SB() {
    Play_SB(0x20, 0x41);  // 20h tremolo / vibrato / sustain / KSR / multiple, operator 1: vibrato, multiple 1
    Play_SB(0x40, 0x10);  // 40h key scale level / total level, operator 1: total level 16
    Play_SB(0x60, 0xF0);  // 60h attack rate / decay rate, operator 1: 15, 0
    Play_SB(0x80, 0x77);  // 80h sustain level / release rate, operator 1: 7, 7
    Play_SB(0x23, 0x41);  // 23h tremolo / vibrato / sustain / KSR / multiple, operator 2: vibrato, multiple 1
    Play_SB(0x43, 0x00);  // 43h key scale level / total level, operator 2: total level 0
    Play_SB(0x63, 0xF0);  // 63h attack rate / decay rate, operator 2: 15, 0
    Play_SB(0x83, 0x77);  // 83h sustain level / release rate, operator 2: 7, 7
    Play_SB(0xBD, 0x10);  // BDh tremolo depth / vibrato depth / rhythm: rhythm off, its bass-drum bit idle
}

void AdlNoSound() {
    // Quirk: silencing re-runs the whole set-up; only its B0h write matters.
    Init_SB();
    Reset_SB();
}

}  // namespace show
