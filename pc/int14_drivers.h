// Interrupt 14h serial drivers over lines: a FOSSIL driver (it answers
// 1954h to functions 04h and 1Ch) and a driver that answers to the name
// "DIGI". Each is installed only when configured.
//
// A driver keeps a bounded receive and transmit buffer per port between the
// program and the line, moves bytes at every call and at the machine's
// service points (so output keeps flowing while the program idles), and
// every wait inside it ends when the line's carrier is gone. A byte sent
// while the line has room for it may wait in the buffer, counted as gone,
// until the line's room is used up, the buffer is full, the next service
// point or the next other call: the line gets the output in blocks. Functions
// it does not know leave the registers as they were.
//
// A driver stays resident for the rest of the machine's life, as a TSR does:
// the machine keeps it, and the int 14h vector and any hook that chains to it
// call it there. The lines must outlive the machine.
#pragma once

#include <array>
#include <cstddef>
#include <memory>

#include "pc/line.h"
#include "pc/machine.h"

namespace pc {

// Bytes a driver holds per port in each direction. The "DIGI" driver's
// function 12h reports this much free space once its output has been sent.
constexpr size_t int14BufferSize = 256;

// Installs a FOSSIL driver on int 14h; port n (counted from 0) is lines[n].
// The previous int 14h handler keeps the calls it does not take.
void installFossilDriver(Machine& machine, std::array<Line*, 4> lines);
// Installs the "DIGI" driver on int 14h; port n (as written) is lines[n].
void installDigiDriver(Machine& machine, std::array<Line*, 4> lines);

}  // namespace pc
