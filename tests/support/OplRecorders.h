#pragma once

#include <cstdint>
#include <vector>

#include "runtime/dos/Machine.h"
#include "runtime/sound/OplSink.h"
#include "runtime/pc/OplBus.h"

namespace testing_support {

struct RegWrite {
    std::uint8_t reg = 0;
    std::uint8_t value = 0;
    bool operator==(const RegWrite&) const = default;
};

// Stands behind ports 388h/389h instead of the machine: keeps every data
// write and the number of status reads before it.
class PortRecorder : public pc::OplBus {
public:
    explicit PortRecorder(rt::Machine& machine) : machine_(machine) { machine.pc.opl = this; }
    ~PortRecorder() override { machine_.pc.opl = &machine_; }

    void writeRegister(std::uint8_t reg, std::uint8_t value) override {
        writes.push_back({reg, value});
        readsBefore.push_back(pendingReads);
        pendingReads = 0;
        machine_.writeRegister(reg, value);
    }
    std::uint8_t readStatus() override {
        ++pendingReads;
        return machine_.readStatus();
    }

    std::vector<RegWrite> writes;
    std::vector<int> readsBefore;
    int pendingReads = 0;

private:
    rt::Machine& machine_;
};

// Every write with the virtual time it was made at.
struct TimedWrite {
    std::uint64_t timeUs = 0;
    std::uint8_t reg = 0;
    std::uint8_t value = 0;
};

class TimedRecorder : public rt::OplSink {
public:
    void oplWrite(std::uint64_t timeUs, std::uint8_t reg, std::uint8_t value) override {
        writes.push_back({timeUs, reg, value});
    }
    std::vector<TimedWrite> writes;
};

// The 14 writes of Init_SB and Reset_SB, in order.
inline const std::vector<RegWrite> kSetUpWrites = {
    {0x01, 0x00}, {0x01, 0x20}, {0xB0, 0x11}, {0x04, 0x60}, {0x04, 0x80}, {0x20, 0x41}, {0x40, 0x10},
    {0x60, 0xF0}, {0x80, 0x77}, {0x23, 0x41}, {0x43, 0x00}, {0x63, 0xF0}, {0x83, 0x77}, {0xBD, 0x10},
};

}  // namespace testing_support
