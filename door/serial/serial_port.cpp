// Opening and closing the serial side. The door's interrupt vectors are
// hooked here in every port mode, a local login included, and given back
// here at the end.
#include <array>

#include "door/bbs/door_state.h"
#include "door/serial/serial.h"
#include "door/terminal/clock_tick.h"
#include "door/terminal/local_screen.h"
#include "pc/machine.h"

namespace door {
namespace {

struct UartResources {
  uint16_t base;
  uint8_t irq;
};
// COM1 to COM4 as the BIOS numbers them.
constexpr std::array<UartResources, 4> defaultResources = {{
    {0x3F8, 4},
    {0x2F8, 3},
    {0x3E8, 4},
    {0x2E8, 3},
}};

pc::Handler previousBreak;

uint16_t int14(uint16_t ax, uint16_t dx) {
  pc::Registers r;
  r.ax = ax;
  r.dx = dx;
  pc::intr(0x14, r);
  return r.ax;
}

bool driverMode() { return doorState.portMode != PortMode::uartMode; }
bool lineUsable() { return doorState.localLogin != 1 && doorState.portOpen == 1; }

// The UART's base and IRQ: from the port setting, else the COM port's
// defaults. False when neither names a port.
bool chooseUartResources(uint16_t portNumber) {
  if (doorState.explicitPort == 1) return true;
  if (portNumber < 1 || portNumber > defaultResources.size()) return false;
  const UartResources& r = defaultResources[portNumber - 1];
  doorState.uartBase = r.base;
  doorState.uartIrq = r.irq;
  doorState.uartVector = uint8_t(r.irq + 8);
  doorState.irqMask = uint8_t(1u << r.irq);
  return true;
}

// The host ends the call (SIGHUP, SIGTERM): the door leaves as after a lost
// carrier.
void onHostHangup() {
  doorState.remoteOff = 1;
  doorState.exitReason = 1;
  doorState.doorExit = 1;
}

void hookVectors() {
  installTickHandler();
  installScreenHooks();
  previousBreak = pc::getVector(0x23);
  pc::setVector(0x23, [](pc::Registers&) { ctrlBreakHandler(); });
  doorState.vectorsHooked = 1;
}

void unhookVectors() {
  {
    pc::InterruptsOff off;
    removeTickHandler();
  }
  removeScreenHooks();
  pc::setVector(0x23, previousBreak);
  previousBreak = nullptr;
  doorState.vectorsHooked = 0;
}

void releaseDriver() {
  if (doorState.portMode == PortMode::fossilMode) {
    int14(0x0800, callerInfo.portNumber);
    int14(uint16_t(doorState.fossilInitCall + 0x0100), callerInfo.portNumber);
  } else {
    while (int14(0x1200, callerInfo.portNumber) < doorState.digiBaseline &&
           doorState.doorExit != 1) {
      pc::idle();
    }
  }
}

}  // namespace

void ctrlBreakHandler() { doorState.doorExit = 1; }

void serialOpen(uint16_t portNumber) {
  if (doorState.localLogin != 1 && !driverMode()) {
    // The port stays closed until a UART is found at the chosen resources.
    doorState.portOpen = 0;
    chooseUartResources(portNumber);
  }
  doorState.rtsHeld = 0;
  doorState.xoffHeld = 0;
  doorState.txRefused = 0;
  doorState.outputAbort = 0;
  doorState.carrierCheck = 1;
  hookVectors();
  pc::machine().onHangup(onHostHangup);
}

void serialClose() {
  if (lineUsable() && driverMode()) releaseDriver();
  doorState.portOpen = 0;
  if (doorState.vectorsHooked) unhookVectors();
  pc::sti();
  speakerOff();
}

// Until a line is open there is no modem to hang up and nothing to send or
// receive; these operations answer as a closed port does.
void serialHangUp() {}
void serialSendByte(uint8_t) {}
void serialSendString(const char*) {}
uint16_t serialByteWaiting() { return 0; }
uint8_t serialReadByte() { return 0; }
uint16_t serialPendingOut() { return 0; }

void serialDiscardOutput() {}

uint16_t serialDrain() {
  doorState.ctsLow = 0;
  return 0;
}

void abortCheckOn() {
  if (!lineUsable()) return;
  doorState.abortCheck = 1;
}

void abortCheckOff() {
  if (!lineUsable()) return;
  doorState.abortCheck = 0;
  doorState.outputAbort = 0;
}

uint16_t abortPoll() {
  if (!lineUsable()) return 0;
  return doorState.outputAbort;
}

uint16_t serialLineStatus() {
  uint8_t lines = 0;
  if (driverMode()) {
    if (!lineUsable()) return 0;
    lines = int14(0x0300, callerInfo.portNumber) & 0xFF;
  } else {
    if (doorState.uartBase == 0) return 0;  // no UART was chosen
    pc::outp(uint16_t(doorState.uartBase + 4), 0x0B);
    doorState.dtrState = 1;
    lines = pc::inp(uint16_t(doorState.uartBase + 6));
  }
  doorState.dsrState = (lines >> 5) & 1;
  bool cts = lines & 0x10;
  bool dcd = lines & 0x80;
  doorState.ctsLow = !cts;
  doorState.dcdState = dcd;
  if (!dcd) return (!cts || doorState.carrierCheck == 1) ? 3 : 0;
  return cts ? 0 : 1;
}

bool serialCarrierDetect() {
  switch (doorState.portMode) {
    case PortMode::fossilMode:
      return int14(0x0300, callerInfo.portNumber) & 0x80;
    case PortMode::digiMode:
      return int14(0x0500, callerInfo.portNumber) & 0x80;
    case PortMode::uartMode:
      break;
  }
  return pc::inp(uint16_t(doorState.uartBase + 6)) & 0x80;
}

void serialSendBell() {
  if (!lineUsable()) return;
  if (driverMode()) {
    int14(0x0107, callerInfo.portNumber);
    return;
  }
  while ((pc::inp(uint16_t(doorState.uartBase + 5)) & 0x20) == 0 && doorState.sendGiveUp == 0) {
  }
  pc::outp(doorState.uartBase, 0x07);
}

}  // namespace door
