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

pc::Handler previousBreak;

void hookVectors() {
  installTickHandler();
  installScreenHooks();
  previousBreak = pc::getVector(ctrlBreakVector);
  pc::setVector(ctrlBreakVector, [](pc::Registers&) { ctrlBreakHandler(); });
  doorState.vectorsHooked = 1;
}

void unhookVectors() {
  {
    pc::InterruptsOff off;
    removeTickHandler();
  }
  removeScreenHooks();
  pc::setVector(ctrlBreakVector, previousBreak);
  previousBreak = nullptr;
  doorState.vectorsHooked = 0;
}

}  // namespace

void openDoorPort(uint16_t portNumber) {
  serialHooks.byteReceived = restartIdleCount;
  serialHooks.keyIs = doorKeyIs;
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
