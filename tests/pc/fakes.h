// Stand-ins for the host side of a machine in the PC model's tests: a console
// that records what it is asked to do and hands over keys it was given.
#pragma once

#include <memory>
#include <utility>

#include "pc/machine.h"

namespace pc_test {

class FakeConsole : public pc::LocalConsole {
 public:
  void render(const pc::Video&) override { ++renders; }
  void bell() override { ++bells; }
  pc::ConsoleInput readInput() override { return std::exchange(pending, {}); }
  int pollFd() const override { return -1; }

  int renders = 0;
  int bells = 0;
  pc::ConsoleInput pending;  // handed over at the next poll
};

// Machine options with a fake console, which `console` points at afterwards,
// and a simulated clock from the given start.
inline pc::MachineOptions fakeConsoleOptions(FakeConsole*& console, pc::DateTime start = {}) {
  auto owned = std::make_unique<FakeConsole>();
  console = owned.get();
  pc::MachineOptions options;
  options.console = std::move(owned);
  options.clock = pc::makeSimulatedClock(start);
  return options;
}

// Registers for a service: AH and AL, then BX, CX, DX.
inline pc::Registers call(uint8_t ah, uint8_t al = 0, uint16_t bx = 0, uint16_t cx = 0,
                          uint16_t dx = 0) {
  pc::Registers r;
  r.ax = uint16_t(ah << 8 | al);
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  return r;
}

}  // namespace pc_test
