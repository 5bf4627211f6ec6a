// The interrupt-14h serial drivers' function numbers (AH) and the status
// bits they answer with: the FOSSIL revision 5 functions a door uses and
// the "DIGI" driver's own numbers, shared by the drivers and their callers.
#pragma once

#include <cstdint>

namespace pc {

constexpr uint8_t serialVector = 0x14;

namespace fossil {
constexpr uint8_t setSpeed = 0x00;
constexpr uint8_t transmit = 0x01;  // waits for room
constexpr uint8_t receive = 0x02;   // waits for a byte
constexpr uint8_t status = 0x03;
constexpr uint8_t initialise = 0x04;
constexpr uint8_t release = 0x05;
constexpr uint8_t controlDtr = 0x06;  // AL 0 drops DTR, 1 raises it
constexpr uint8_t flushOutput = 0x08;
constexpr uint8_t purgeOutput = 0x09;
constexpr uint8_t purgeInput = 0x0A;
constexpr uint8_t peek = 0x0C;
constexpr uint8_t breakControl = 0x10;
constexpr uint8_t initialiseExtended = 0x1C;
constexpr uint8_t releaseExtended = 0x1D;
// What the initialising functions answer in AX.
constexpr uint16_t signature = 0x1954;
// AL of breakControl.
constexpr uint8_t checkBreaks = 0x01, stopTransmitter = 0x02;
}  // namespace fossil

namespace digi {
constexpr uint8_t send = 0x01;  // times out while the buffer is full
constexpr uint8_t receive = 0x02;
constexpr uint8_t status = 0x03;
constexpr uint8_t modemLines = 0x05;  // AL 00h
constexpr uint8_t name = 0x06;        // AL FFh: ES:BX at the driver's name
constexpr uint8_t prepare = 0x09;
constexpr uint8_t countReceived = 0x0A;
constexpr uint8_t dropDtr = 0x0B;
constexpr uint8_t outputFree = 0x12;
constexpr uint8_t raiseDtr = 0x13;
constexpr uint8_t open = 0x20;  // AL 01h
constexpr uint8_t nameRequest = 0xFF, modemLinesRequest = 0x00, openRequest = 0x01;
constexpr uint8_t dtrBit = 0x01;  // in AL of status: DTR as last set
}  // namespace digi

// Line status (AH), as the BIOS and the drivers' status calls report it.
constexpr uint8_t int14DataReady = 0x01, int14RoomToSend = 0x20, int14OutputEmpty = 0x40,
                  int14TimedOut = 0x80;
// Modem status (AL), as the UART's MSR holds it.
constexpr uint8_t int14ClearToSend = 0x10, int14DataSetReady = 0x20, int14CarrierDetect = 0x80;

}  // namespace pc
