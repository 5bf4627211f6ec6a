/*
 * Puts a simulated UART on each scripted line, then runs the door's start, one line of output and
 * its shutdown inside a simulated program. A ComPorts has to be alive while startAndLeave runs, or
 * a drop file that names a COM port finds no hardware behind it.
 */
#include "fuzz/support/com_ports.h"

#include <cstring>

#include "door/start/door_start.h"
#include "door/terminal/caller_output.h"
#include "pc/int14_drivers.h"
#include "pc/program.h"

namespace qvxfuzz {
namespace {

constexpr size_t pathSize = 64;

}  // namespace

ComPorts::ComPorts(pc::Machine& machine, ComLines& lines, bool fossil, bool digi) {
  for (size_t i = 0; i < uarts_.size(); ++i) {
    const auto& com = pc::host::comResources[i];
    uarts_[i] = std::make_unique<pc::Uart>(machine, com.base, com.irq, &lines.lines[i]);
  }
  if (fossil) pc::installFossilDriver(machine, lines.pointers());
  if (digi) pc::installDigiDriver(machine, lines.pointers());
}

uint16_t startAndLeave(const char* dropFileName, const char* option) {
  uint16_t code = 0;
  pc::runProgram([&] {
    char path[pathSize] = {};
    // At most 63 characters are copied, so the zeroed last byte still ends the path.
    std::strncpy(path, dropFileName, pathSize - 1);
    code = door::doorStart(path, option);
    if (code == 0) {
      door::doorPrint("Hello\r\n");
      door::doorShutdown();
    }
    return 0;
  });
  return code;
}

}  // namespace qvxfuzz
