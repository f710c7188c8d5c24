#pragma once

#include <cstdint>

#include "runtime/dos/FarPtr.h"
#include "runtime/dos/Machine.h"

// The system services the show calls: random numbers, memory, ports, program end.

inline std::uint16_t Random(std::uint16_t range) { return rt::machine().random(range); }
inline void Randomize() { rt::machine().randomize(); }
inline FarPtr GetMem(std::uint16_t size) { return rt::machine().getMem(size); }
inline void Move(FarPtr source, FarPtr dest, std::uint16_t count) { rt::machine().move(source, dest, count); }
// Move(table[i], Mem[seg:ofs], n): from the program's own data into the PC's memory.
inline void Move(const std::uint8_t& source, FarPtr dest, std::uint16_t count) {
    rt::machine().move(source, dest, count);
}
// The loader sequence names each scene as it enters it.
inline void EnterScene(rt::Scene scene) { rt::machine().enterScene(scene); }
[[noreturn]] inline void Halt(int code) { rt::machine().halt(code); }

// Mem[seg:ofs]: one byte of the PC's memory.
inline std::uint8_t& Mem(std::uint16_t seg, std::uint16_t ofs) { return rt::machine().mem(seg, ofs); }
// MemW[seg:ofs]: a 16-bit word, low byte first; the high byte's offset wraps within the segment.
inline void MemW(std::uint16_t seg, std::uint16_t ofs, std::uint16_t value) {
    Mem(seg, ofs) = static_cast<std::uint8_t>(value & 0xFF);
    Mem(seg, static_cast<std::uint16_t>(ofs + 1)) = static_cast<std::uint8_t>(value >> 8);
}
inline std::uint16_t Seg(FarPtr p) { return p.seg; }

// Port[port]: the PC's I/O ports.
inline void PortOut(std::uint16_t port, std::uint8_t value) { rt::machine().pc.out(port, value); }
inline std::uint8_t PortIn(std::uint16_t port) { return rt::machine().pc.in(port); }
