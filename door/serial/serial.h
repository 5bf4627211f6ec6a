// The serial side of the door: the port setting, opening and closing the
// port, and the send and receive operations. Every send and receive does nothing in a local login
// or while the port is not open.
#pragma once

#include <cstdint>

namespace door {

// The sysop's optional PORT:a:b text: startedOk, portSettingMalformed or
// driverMissing (door/bbs/start_codes.h).
uint16_t parsePortSetting(const char* option);
// The COM port (1 for COM1) whose line the door is to use once the port
// setting is taken: the driver's port, the UART at COM n's base, or the drop
// file's port. 0 when there is none: a drop file that names no port, or a
// UART at a base no COM port has.
uint16_t serialComPort();
// The door's start-up opens and closes the port together with the door's
// interrupt vectors (door/start/door_port.h).
void serialOpen(uint16_t portNumber);
// Interrupts stay as they are: the caller turns them back on.
void serialClose();
void serialHangUp();

void serialSendByte(uint8_t byte);
void serialSendString(const char* text);
uint16_t serialByteWaiting();
uint8_t serialReadByte();
uint16_t serialPendingOut();
uint16_t serialDrain();
// Waits, reading no key, until what the door has sent has left for the line
// (the queue and the UART empty, or the driver's buffer). Gives up once the
// carrier is gone or the door gives up sending, and after about a second in
// which nothing left: a caller who takes nothing holds the door no longer.
// 0 when everything left, 1 when it gave up.
uint16_t serialSendAll();
// Empties the transmit queue at once (interrupts must be off).
void serialDiscardOutput();

void abortCheckOn();
void abortCheckOff();
uint16_t abortPoll();

// Reads the modem lines into ctsLow, dcdState, dsrState: 0 fine, 1 CTS low,
// 3 carrier gone.
uint16_t serialLineStatus();

// The carrier as the clock tick watches it: true when DCD is up.
bool serialCarrierDetect();
// Whether a modem may be behind the door's port: its carrier's loss then
// wakes nothing, and only a check sees it.
bool serialModemPossible();
// A BEL straight to the port, outside the transmit queue.
void serialSendBell();

// The Ctrl-Break handler on int 23h.
void ctrlBreakHandler();

}  // namespace door
