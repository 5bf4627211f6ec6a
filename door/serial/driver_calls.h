// The serial operations through an interrupt-14h driver: a FOSSIL driver or
// the driver that answers to the name "DIGI". One call per operation.
#pragma once

#include <cstdint>

namespace door {

uint16_t int14(uint16_t ax, uint16_t dx);
uint16_t driverCall(uint8_t function, uint8_t al = 0);

void driverSendByte(uint8_t byte);
void driverSendString(const char* text);
uint16_t driverByteWaiting();
uint8_t driverReadByte();
void driverRaiseDtr();
void driverDropDtr();
uint16_t driverLineStatus();
bool driverCarrier();
void driverAbortCheck(bool on);
uint16_t driverAbortPoll();
void driverRelease();

}  // namespace door
