// COM1 to COM4 of a fuzzed door, each with a caller on a scripted line
// whose carrier is up, behind a UART at the port's standard resources, and
// the int 14h drivers on the same lines when asked for. The lines outlive
// the machine, as a resident driver needs.
#pragma once

#include <array>
#include <memory>

#include "pc/host/line_config.h"
#include "pc/machine.h"
#include "pc/scripted_line.h"
#include "pc/uart.h"

namespace qvxfuzz {

struct ComLines {
  std::array<pc::ScriptedLine, pc::host::comResources.size()> lines;
  std::array<pc::Line*, pc::host::comResources.size()> pointers() {
    return {&lines[0], &lines[1], &lines[2], &lines[3]};
  }
};

class ComPorts {
 public:
  ComPorts(pc::Machine& machine, ComLines& lines, bool fossil = false, bool digi = false);

 private:
  std::array<std::unique_ptr<pc::Uart>, pc::host::comResources.size()> uarts_;
};

// Runs a door's start and, when it started, a line of output and its
// shutdown, as a program would; doorStart's code (a program exit counts 0).
uint16_t startAndLeave(const char* dropFileName, const char* option);

}  // namespace qvxfuzz
