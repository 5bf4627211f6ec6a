// Opening and closing the caller's port for the door: the serial side's hooks, then the door's
// vectors.
#include "door/start/door_port.h"

#include "door/bbs/door_state.h"
#include "door/serial/serial.h"
#include "door/serial/serial_hooks.h"
#include "door/terminal/clock_tick.h"
#include "door/terminal/keys.h"
#include "door/terminal/local_screen.h"
#include "pc/machine.h"

namespace door {
namespace {

constexpr uint8_t ctrlBreakVector = 0x23;

void hookVectors() {
  installTickHandler();
  installScreenHooks();
  doorState.savedVectors.ctrlBreak = pc::getVector(ctrlBreakVector);
  pc::setVector(ctrlBreakVector, [](pc::Registers&) { ctrlBreakHandler(); });
  doorState.vectorsHooked = 1;
}

void unhookVectors() {
  {
    pc::InterruptsOff off;
    removeTickHandler();
  }
  removeScreenHooks();
  pc::setVector(ctrlBreakVector, doorState.savedVectors.ctrlBreak);
  doorState.savedVectors.ctrlBreak = nullptr;
  doorState.vectorsHooked = 0;
}

}  // namespace

void openDoorPort(uint16_t portNumber) {
  doorState.serialHooks.byteReceived = restartIdleCount;
  doorState.serialHooks.keyIs = doorTakeKeyIs;
  serialOpen(portNumber);
  hookVectors();
}

void closeDoorPort() {
  serialClose();
  if (doorState.vectorsHooked) unhookVectors();
  pc::sti();
  speakerOff();
}

}  // namespace door
