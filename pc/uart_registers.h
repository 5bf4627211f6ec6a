// The 8250/16450/16550A's registers by their datasheet names: offsets from
// the port's base address and the bits of each, shared by the modelled chip
// and by the door's driver of it.
#pragma once

#include <cstdint>

namespace pc {

// Offsets from the base address; with LCR's DLAB set, the first two hold
// the divisor latch instead.
namespace uartRegister {
constexpr uint16_t rbrThr = 0;  // receive buffer (read), transmit holding (write)
constexpr uint16_t ierDlm = 1;  // interrupt enable
constexpr uint16_t iirFcr = 2;  // interrupt identification (read), FIFO control (write)
constexpr uint16_t lcr = 3;     // line control
constexpr uint16_t mcr = 4;     // modem control
constexpr uint16_t lsr = 5;     // line status
constexpr uint16_t msr = 6;     // modem status
constexpr uint16_t scr = 7;     // scratch
constexpr uint16_t count = 8;
}  // namespace uartRegister

constexpr uint8_t lcrDlab = 0x80;

constexpr uint8_t ierReceivedData = 0x01;
constexpr uint8_t ierThrEmpty = 0x02;
constexpr uint8_t ierLineStatus = 0x04;
constexpr uint8_t ierModemStatus = 0x08;
constexpr uint8_t ierWritable = 0x0F;

// IIR: bit 0 clear while an interrupt is pending, bits 1-2 which one.
constexpr uint8_t iirNone = 0x01;
constexpr uint8_t iirIdentification = 0x06;
constexpr uint8_t iirLineStatus = 0x06;
constexpr uint8_t iirReceivedData = 0x04;
constexpr uint8_t iirThrEmpty = 0x02;
constexpr uint8_t iirModemStatus = 0x00;
constexpr uint8_t iirFifosEnabled = 0xC0;  // both bits on a 16550A
constexpr uint8_t iirFifoBit = 0x80;       // the bit a FIFO probe looks at

constexpr uint8_t fcrEnable = 0x01;
constexpr uint8_t fcrClearReceive = 0x02;
constexpr uint8_t fcrClearTransmit = 0x04;
constexpr uint8_t fcrTrigger14 = 0xC0;  // the received-data interrupt at 14 bytes

constexpr uint8_t mcrDtr = 0x01;
constexpr uint8_t mcrRts = 0x02;
constexpr uint8_t mcrOut2 = 0x08;      // gates the interrupt to the 8259 on the PC
constexpr uint8_t mcrWritable = 0x1F;  // DTR, RTS, OUT1, OUT2, loop

constexpr uint8_t lsrDataReady = 0x01;
constexpr uint8_t lsrErrors = 0x1E;  // overrun, parity, framing, break
constexpr uint8_t lsrThrEmpty = 0x20;
constexpr uint8_t lsrTransmitterEmpty = 0x40;

constexpr uint8_t msrCts = 0x10;
constexpr uint8_t msrDsr = 0x20;
constexpr uint8_t msrDcd = 0x80;
// A line bit moved down four places is its delta bit (DCTS, DDSR, DDCD).
constexpr int msrDeltaShift = 4;

}  // namespace pc
