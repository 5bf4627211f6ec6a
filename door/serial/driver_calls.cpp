#include "door/serial/driver_calls.h"

#include "door/bbs/door_state.h"
#include "door/serial/serial_hooks.h"
#include "pc/machine.h"

namespace door {
namespace {

constexpr uint8_t fossilSend = 0x01, receive = 0x02, status = 0x03, dtr = 0x06, flush = 0x08,
                  peek = 0x0C, breakCheck = 0x10;
constexpr uint8_t digiCarrier = 0x05, digiWaiting = 0x0A, digiDropDtr = 0x0B, digiOutputFree = 0x12,
                  digiRaiseDtr = 0x13;
constexpr uint8_t roomToSend = 0x20;  // AH of the status call
constexpr uint8_t digiTimeOut = 0x80;  // AH of the send call

bool fossil() { return doorState.portMode == PortMode::fossilMode; }

}  // namespace

uint16_t lineStatusOf(uint8_t lines) {
  doorState.dsrState = (lines >> 5) & 1;
  bool cts = lines & 0x10;
  bool dcd = lines & 0x80;
  doorState.ctsLow = !cts;
  doorState.dcdState = dcd;
  if (!dcd) return (!cts || doorState.carrierCheck == 1) ? 3 : 0;
  return cts ? 0 : 1;
}

uint16_t int14(uint16_t ax, uint16_t dx, pc::Registers* out) {
  pc::Registers r;
  r.ax = ax;
  r.dx = dx;
  pc::intr(0x14, r);
  if (out) *out = r;
  return r.ax;
}

uint16_t driverCall(uint8_t function, uint8_t al) {
  return int14(uint16_t(function << 8 | al), callerInfo.portNumber);
}

void driverSendByte(uint8_t byte) {
  if (fossil()) {
    driverCall(fossilSend, byte);
  } else if ((driverCall(status) >> 8) & roomToSend) {
    driverCall(fossilSend, byte);
  }
}

void driverSendString(const char* text) {
  for (const char* p = text; *p; ++p) {
    if (fossil()) {
      driverCall(fossilSend, uint8_t(*p));
      continue;
    }
    // The "DIGI" driver times out while its buffer is full: the same byte
    // again, after a pause, until it is taken or the door must end.
    while ((driverCall(fossilSend, uint8_t(*p)) >> 8) & digiTimeOut) {
      if (doorState.doorExit == 1) return;
      pc::idle();
    }
  }
}

uint16_t driverByteWaiting() {
  if (fossil()) return uint16_t(driverCall(peek) + 1);
  return driverCall(digiWaiting);
}

uint8_t driverReadByte() {
  uint8_t byte = driverCall(receive) & 0xFF;
  hookByteReceived();
  return byte;
}

void driverRaiseDtr() {
  if (fossil()) {
    driverCall(dtr, 1);
    doorState.dtrState = 1;
  } else {
    driverCall(digiRaiseDtr);
    doorState.dtrState = driverCall(status) & 1;
  }
}

void driverDropDtr() {
  if (fossil()) {
    driverCall(dtr, 0);
    doorState.dtrState = 0;
  } else {
    driverCall(digiDropDtr);
    doorState.dtrState = driverCall(status) & 1;
  }
}

uint16_t driverLineStatus() { return lineStatusOf(driverCall(status) & 0xFF); }

bool driverCarrier() {
  return (fossil() ? driverCall(status) : driverCall(digiCarrier, 0)) & 0x80;
}

void driverAbortCheck(bool on) {
  if (fossil()) driverCall(breakCheck, on ? 1 : 0);
}

uint16_t driverAbortPoll() {
  if (!fossil()) return doorState.outputAbort;
  doorState.outputAbort = driverCall(breakCheck, 0);
  if (doorState.outputAbort != 0) driverCall(breakCheck, 2);
  return doorState.outputAbort;
}

void driverRelease() {
  if (fossil()) {
    driverCall(flush);
    int14(uint16_t(doorState.fossilInitCall + 0x0100), callerInfo.portNumber);
    return;
  }
  while (driverCall(digiOutputFree) < doorState.digiBaseline && doorState.doorExit != 1) pc::idle();
}

}  // namespace door
