// The UART driver: its interrupt handler, the receive ring and the transmit queue.
#include "door/serial/uart_driver.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "door/bbs/door_state.h"
#include "door/bbs/time_keeping.h"
#include "door/serial/driver_calls.h"
#include "door/serial/serial_hooks.h"
#include "pc/machine.h"
#include "pc/uart_registers.h"

namespace door {
namespace {

// The registers the driver uses, by their datasheet names.
constexpr uint16_t dataReg = pc::uartRegister::rbrThr, ierReg = pc::uartRegister::ierDlm,
                   iirReg = pc::uartRegister::iirFcr, fcrReg = pc::uartRegister::iirFcr,
                   lcrReg = pc::uartRegister::lcr, mcrReg = pc::uartRegister::mcr,
                   lsrReg = pc::uartRegister::lsr, msrReg = pc::uartRegister::msr;
// The interrupts the driver enables: while idle, and while it transmits.
constexpr uint8_t ierReceiveLineModem =
    pc::ierReceivedData | pc::ierLineStatus | pc::ierModemStatus;
constexpr uint8_t ierReceiveTransmitModem =
    pc::ierReceivedData | pc::ierThrEmpty | pc::ierModemStatus;
constexpr uint8_t mcrDtrRtsOut2 = pc::mcrDtr | pc::mcrRts | pc::mcrOut2;
constexpr uint8_t mcrDtrOut2 = pc::mcrDtr | pc::mcrOut2;
constexpr uint8_t fcrOnAt14 = pc::fcrEnable | pc::fcrTrigger14;
constexpr uint16_t noFifoBurst = 1;  // bytes to the transmitter at a time without a FIFO
using pc::lsrDataReady, pc::lsrErrors, pc::lsrThrEmpty, pc::msrCts, pc::msrDcd;
// The 8259: end of interrupt, and the mask register.
constexpr uint16_t picCommandPort = 0x20, picMaskPort = 0x21;
constexpr uint8_t picEndOfInterrupt = 0x20;
constexpr uint8_t ctrlK = 0x0B, ctrlS = 0x13;
constexpr uint16_t rtsLowAt = 96;   // the ring this full lowers RTS
constexpr uint16_t rtsHighAt = 64;  // and read down to this raises it again
constexpr uint16_t lastSlot = txSize - 1;
constexpr unsigned xoffWaitMs = 200;
constexpr unsigned drainWaitMs = 55;
constexpr int drainGiveUpRounds = 5;

// The UART's registers at the chosen base. Inline: the transmit burst makes
// three accesses for every byte, and takes the machine and the base once.
struct UartPorts {
  pc::Machine& machine;
  uint16_t base;
  uint8_t read(uint16_t reg) const { return machine.inp(uint16_t(base + reg)); }
  void write(uint16_t reg, uint8_t value) const { machine.outp(uint16_t(base + reg), value); }
};
[[gnu::always_inline]] inline UartPorts uartPorts() {
  return {pc::machine(), doorState.uartBase};
}
[[gnu::always_inline]] inline uint8_t readRegister(uint16_t reg) {
  return uartPorts().read(reg);
}
[[gnu::always_inline]] inline void writeRegister(uint16_t reg, uint8_t value) {
  uartPorts().write(reg, value);
}

// Whether IER has the transmitter's interrupt on.
bool transmitterInterruptOn() {
  return readRegister(ierReg) & pc::ierThrEmpty;
}

void setIer(uint8_t value) {
  writeRegister(ierReg, 0);
  writeRegister(ierReg, value);
}

void stopTransmitting() {
  writeRegister(ierReg, ierReceiveLineModem);
  doorState.uart.ierShadow = ierReceiveLineModem;
}

void startTransmitting() {
  doorState.uart.ierShadow = ierReceiveTransmitModem;
  setIer(ierReceiveTransmitModem);
}

// Reads MSR. The read clears its change bits and with them the interrupt
// a rising CTS raised, so a reader that finds CTS up while output waits and
// the caller has not held it restarts the transmitter itself.
[[gnu::always_inline]] inline uint8_t readMsr(const UartPorts& ports = uartPorts()) {
  uint8_t msr = ports.read(msrReg);
  bool stopped = doorState.uart.ierShadow == ierReceiveLineModem;
  if (stopped && (msr & msrCts) && doorState.uart.txCount > 0 && !doorState.xoffHeld)
    startTransmitting();
  return msr;
}

bool ctsHigh() {
  return readMsr() & msrCts;
}

void emptyQueue() {
  doorState.uart.txCount = doorState.uart.txHead = doorState.uart.txTail = 0;
  doorState.txActive = 0;
}

// RTS up, unless the receive ring holds it down: a line without a modem
// stops taking the caller's bytes while it is low, and a byte taken then
// would be one too many for the ring.
[[gnu::always_inline]] inline void raiseRts(const UartPorts& ports = uartPorts()) {
  ports.write(mcrReg, doorState.rtsHeld ? mcrDtrOut2 : mcrDtrRtsOut2);
}

// One received byte, in interrupt context: the caller's Ctrl-K and Ctrl-S act
// here and are never stored; the ring lowers RTS as it fills, and keeps what
// still arrives after that while it has room.
// The line status is read afresh: after serving the transmitter the status
// kept at the start of the round no longer says whether a byte waits.
void takeByte() {
  if (!(readRegister(lsrReg) & lsrDataReady)) return;
  uint8_t c = readRegister(dataReg);
  hookByteReceived();
  if (c == ctrlK) {
    doorState.outputAbort = 1;
    if (doorState.abortCheck) {
      stopTransmitting();
      emptyQueue();
    }
    raiseRts();
    return;
  }
  doorState.outputAbort = 0;
  if (c == ctrlS) {
    doorState.xoffHeld = 1;
    raiseRts();
    return;
  }
  if (doorState.xoffHeld) {  // the byte after Ctrl-S restarts output, unseen
    doorState.xoffHeld = 0;
    doorState.uart.resumePending = 1;
    raiseRts();
    return;
  }
  if (doorState.uart.resumePending) {
    doorState.uart.resumePending = 0;
    raiseRts();
    return;
  }
  if (doorState.rtsHeld && doorState.uart.rxCount < rtsLowAt) doorState.rtsHeld = 0;
  if (doorState.uart.rxCount >= rxSize - 1) {  // only a modem that ignores RTS gets here
    doorState.uart.rxTail = uint16_t((doorState.uart.rxTail + 1) % rxSize);
    --doorState.uart.rxCount;
  }
  doorState.uart.rx[doorState.uart.rxHead] = c;
  doorState.uart.rxHead = uint16_t((doorState.uart.rxHead + 1) % rxSize);
  ++doorState.uart.rxCount;
  if (doorState.uart.rxCount >= rtsLowAt) doorState.rtsHeld = 1;
  raiseRts();
}

// The line status with RTS raised first, as uartLineStatus gives it, of a
// UART that was chosen; inline for the burst, which asks before every byte.
[[gnu::always_inline]] inline uint16_t lineStatusAt(const UartPorts& ports) {
  raiseRts(ports);
  doorState.dtrState = 1;
  return lineStatusOf(readMsr(ports));
}

// Up to txBurst bytes into the transmitter, in interrupt context.
void sendBurst() {
  if (doorState.xoffHeld || doorState.uart.txCount == 0) {
    stopTransmitting();
    doorState.txActive = 0;
    return;
  }
  // Nothing else runs while the handler does: the queue's indexes stay in
  // registers across the port accesses, and are stored after each byte.
  const UartPorts ports = uartPorts();
  const uint16_t burst = doorState.txBurst;
  uint16_t tail = doorState.uart.txTail, count = doorState.uart.txCount;
  uint16_t sent = 0;
  while (sent < burst && count > 0) {
    if (lineStatusAt(ports) & lineCtsLow) break;
    ports.write(dataReg, doorState.uart.tx[tail]);
    tail = uint16_t((tail + 1) % txSize);
    --count;
    ++sent;
    doorState.uart.txTail = tail;
    doorState.uart.txCount = count;
  }
  doorState.txActive = 1;
  if (sent < doorState.txBurst) {
    stopTransmitting();
    doorState.txActive = 0;
  }
}

// The handler's steps: serve the condition IIR names, take a received byte,
// feed the transmitter, read IIR again for the next condition.
enum class HandlerStep { dispatch, receive, transmit, readIir };

// The UART's interrupt: serves every pending condition, then ends the
// interrupt and writes IER afresh so that a condition that arose meanwhile
// raises a new one.
// More pending conditions than one interrupt of a working UART can hold:
// past them the registers at the base are not a UART's (a port setting with
// the wrong base), and the handler gives the machine back.
constexpr unsigned conditionLimit = 1024;

void uartInterrupt(pc::Registers&) {
  unsigned conditions = 0;
  uint8_t iir = readRegister(iirReg);
  uint8_t lsr = 0;
  HandlerStep step = (iir & pc::iirNone) ? HandlerStep::readIir : HandlerStep::dispatch;
  bool done = iir & pc::iirNone;
  while (!done) {
    switch (step) {
      case HandlerStep::dispatch:
        lsr = readRegister(lsrReg);
        switch (iir & pc::iirIdentification) {
          case pc::iirModemStatus:
            if (!ctsHigh()) {
              stopTransmitting();
              step = HandlerStep::receive;
              break;
            }
            // CTS rising lets the modem's side go on; the caller's Ctrl-S
            // still holds until the caller's next byte. A line whose CTS
            // falls whenever its buffer fills would otherwise cancel it.
            startTransmitting();
            step = HandlerStep::transmit;
            break;
          case pc::iirLineStatus:
            if (readRegister(lsrReg) & lsrErrors) readRegister(msrReg);
            step = HandlerStep::readIir;
            break;
          case pc::iirReceivedData:
            step = HandlerStep::receive;
            break;
          default:  // transmitter empty
            step = HandlerStep::transmit;
        }
        break;
      case HandlerStep::receive:
        takeByte();
        if (doorState.uart.resumePending) {
          doorState.uart.resumePending = 0;
          startTransmitting();
          step = HandlerStep::transmit;
        } else {
          step = HandlerStep::readIir;
        }
        break;
      case HandlerStep::transmit:
        if ((lsr & lsrThrEmpty) && doorState.uart.ierShadow == ierReceiveTransmitModem) {
          if (!ctsHigh()) {
            stopTransmitting();
          } else {
            sendBurst();
            if (doorState.xoffHeld) stopTransmitting();
          }
        }
        step = HandlerStep::receive;
        break;
      case HandlerStep::readIir:
        lsr = readRegister(lsrReg);
        iir = readRegister(iirReg);
        if ((iir & pc::iirNone) || ++conditions == conditionLimit) {
          done = true;
        } else {
          step = HandlerStep::dispatch;
        }
        break;
    }
  }
  pc::cli();
  pc::outp(picCommandPort, picEndOfInterrupt);
  setIer(doorState.uart.ierShadow);
}

void rearm() {
  if (!doorState.dtrState && transmitterInterruptOn()) return;
  startTransmitting();
}

// The queue always empties before its write index wraps: a byte for its
// last slot waits while earlier bytes are still queued. A full queue refuses
// too: when the write index wrapped while the last slot's byte still waits
// (a slow caller), nothing else would keep it off the bytes not yet sent.
constexpr uint16_t queueRoom = txSize - 1;
bool queueRefuses() {
  bool lastSlotWaits = doorState.uart.txHead == lastSlot && doorState.uart.txTail < lastSlot &&
                       doorState.uart.txCount != 0;
  return lastSlotWaits || doorState.uart.txCount >= queueRoom;
}

// A refused byte is counted, and the transmitter kept going unless the
// caller or the modem holds it.
void refuse() {
  ++doorState.txRefused;
  if (!(doorState.xoffHeld || doorState.ctsLow)) rearm();
}

// Queues the text up to its end or up to the byte the queue refuses, with
// interrupts off throughout, and arms nothing: the caller arms the
// transmitter once, so that each of its interrupts fills the FIFO. How many
// bytes went in.
size_t queueText(const char* text) {
  pc::InterruptsOff off;
  size_t n = 0;
  while (text[n] != 0 && !queueRefuses()) {
    // Short of the last slot nothing refuses a byte: the run goes in whole.
    uint16_t head = doorState.uart.txHead;
    size_t run = head < lastSlot ? size_t(lastSlot - head) : 1;
    run = std::min(run, size_t(queueRoom - doorState.uart.txCount));
    const void* end = std::memchr(text + n, 0, run);
    size_t length = end ? size_t(static_cast<const char*>(end) - (text + n)) : run;
    std::memcpy(&doorState.uart.tx[head], text + n, length);
    n += length;
    doorState.uart.txHead = uint16_t((head + length) % txSize);
    doorState.uart.txCount = uint16_t(doorState.uart.txCount + length);
  }
  return n;
}

bool abortHolds() {
  return doorState.abortCheck && doorState.outputAbort;
}

void keyPoll() {
  hookKeyIs(0);
}

// The text must stop: the carrier is gone while sending.
bool carrierLostWhileSending() {
  if (uartLineStatus() != lineCarrierGone) return false;
  doorState.ctsLow = 1;
  doorState.doorExit = 1;
  doorState.remoteOff = 1;
  return true;
}

// The queue refused a byte. Waits for the caller's Ctrl-S to be lifted and
// for the transmitter to empty the queue; false when the text must stop.
bool waitForRoom() {
  uint16_t n = doorState.uart.txCount ? doorState.uart.txCount : 200;
  uint16_t i = 0;
  for (; i < n; ++i) {
    if (doorState.doorExit) return false;
    if (abortHolds() || !doorState.xoffHeld) break;
    pc::delay(xoffWaitMs);
    keyPoll();
    uartRearmIfIdle();
  }
  if (i == n && doorState.xoffHeld && carrierLostWhileSending()) return false;
  doorState.txRefused = 0;
  doorState.ctsLow = 0;
  if (abortHolds()) return false;
  for (;;) {
    if (doorState.sendGiveUp) return false;
    if (carrierLostWhileSending()) return false;
    uartRearmIfIdle();
    if (!doorState.txActive || doorState.outputAbort) break;
    pc::idle();  // the interrupt is sending
  }
  return true;
}

}  // namespace

void fifoProbe() {
  writeRegister(fcrReg, fcrOnAt14);
  const uint8_t iir = readRegister(iirReg);
  doorState.txBurst = (iir & pc::iirFifoBit) ? fifoTxBurst : noFifoBurst;
  doorState.uart.fifoFound = doorState.txBurst == fifoTxBurst;
}

void uartReset() {
  writeRegister(ierReg, 0);
  readRegister(dataReg);
  readRegister(msrReg);
  readRegister(lsrReg);
  fifoProbe();
  writeRegister(ierReg, ierReceiveLineModem);
  doorState.uart.ierShadow = ierReceiveLineModem;
  writeRegister(mcrReg, mcrDtrRtsOut2);
}

void uartRaiseDtr() {
  uartReset();
  doorState.dtrState = 1;
}

void uartDropDtr() {
  writeRegister(mcrReg, uint8_t(readRegister(mcrReg) & ~mcrDtrRtsOut2));
  doorState.dtrState = 0;
}

uint8_t uartCarrier() {
  return readMsr() & msrDcd;
}

uint16_t uartLineStatus() {
  if (doorState.uartBase == 0) return lineFine;  // no UART was chosen
  return lineStatusAt(uartPorts());
}

bool uartOpen() {
  uartRaiseDtr();
  if (!uartCarrier()) {
    doorState.doorExit = 1;
    doorState.remoteOff = 1;
    doorState.portOpen = 0;
    uartDropDtr();
    return false;
  }
  doorState.portOpen = 1;
  doorState.savedVectors.uart = pc::getVector(doorState.uartVector);
  pc::setVector(doorState.uartVector, uartInterrupt);
  doorState.uart.savedLcr = readRegister(lcrReg);
  doorState.uart.savedMcr = readRegister(mcrReg);
  doorState.uart.savedMask = pc::inp(picMaskPort);
  uartReset();
  pc::outp(picMaskPort, uint8_t(pc::inp(picMaskPort) & ~doorState.irqMask));
  pc::outp(picCommandPort, picEndOfInterrupt);
  return true;
}

void uartClose() {
  doorState.drainRounds = doorState.uart.txCount ? doorState.uart.txCount : 1;
  doorState.carrierCheck = 1;
  doorState.tickSuspended = 0;
  uartDrain();
  pc::InterruptsOff off;
  writeRegister(ierReg, 0);
  readRegister(dataReg);
  writeRegister(lcrReg, doorState.uart.savedLcr);
  writeRegister(mcrReg, doorState.remoteOff ? uint8_t(doorState.uart.savedMcr & mcrDtrOut2)
                                            : doorState.uart.savedMcr);
  if (doorState.uart.fifoFound) {
    writeRegister(fcrReg, pc::fcrEnable);
    writeRegister(fcrReg, 0);
  }
  uint8_t mask = pc::inp(picMaskPort);
  mask = uint8_t((mask & ~doorState.irqMask) | (doorState.uart.savedMask & doorState.irqMask));
  pc::outp(picMaskPort, mask);
  pc::setVector(doorState.uartVector, doorState.savedVectors.uart);
  doorState.savedVectors.uart = nullptr;
}

bool uartQueueByte(uint8_t byte) {
  if (queueRefuses()) {
    refuse();
    return false;
  }
  doorState.uart.tx[doorState.uart.txHead] = byte;
  doorState.uart.txHead = uint16_t((doorState.uart.txHead + 1) % txSize);
  {
    pc::InterruptsOff off;
    ++doorState.uart.txCount;
  }
  rearm();
  return true;
}

void uartRearmIfIdle() {
  if (!transmitterInterruptOn()) rearm();
}

void uartSendString(const char* text) {
  bool refused = txSize - 1 - doorState.uart.txCount <= 0;  // no room at all at the start
  bool retried = false;
  for (const char* p = text; *p;) {
    if (!refused) {
      if (abortHolds()) break;
      size_t queued = queueText(p);
      p += queued;
      if (queued > 0) {
        rearm();
        retried = false;
      }
      if (*p == 0) break;
      refuse();
      // Refused again after a wait: CTS still holds the queue full, so the
      // line must drain before the next try.
      if (retried && queued == 0) pc::idle();
    }
    refused = false;
    if (!waitForRoom()) break;
    retried = true;
  }
  doorState.outputAbort &= doorState.abortCheck;
}

uint8_t uartReadByte() {
  pc::InterruptsOff off;
  if (doorState.uart.rxCount == 0) return 0;
  uint8_t byte = doorState.uart.rx[doorState.uart.rxTail];
  doorState.uart.rxTail = uint16_t((doorState.uart.rxTail + 1) % rxSize);
  --doorState.uart.rxCount;
  if (doorState.rtsHeld && doorState.uart.rxCount <= rtsHighAt) {
    doorState.rtsHeld = 0;
    writeRegister(mcrReg, mcrDtrRtsOut2);
  }
  return byte;
}

// Waits until the output is sent; 1 when it gave up after five rounds in
// which the queue did not empty.
uint16_t uartDrain() {
  enum class Step { checkCarrier, poll, waitRounds, holdingEmpty };
  int rounds = 0;
  Step step = Step::checkCarrier;
  for (;;) {
    switch (step) {
      case Step::checkCarrier:
        if (doorState.carrierCheck && doorState.remoteOff) return 0;
        step = Step::poll;
        break;
      case Step::poll:
        keyPoll();
        if (doorState.doorExit) return 0;
        step = Step::waitRounds;
        if (doorState.txActive) {
          if (doorState.uart.txCount == 0) {
            step = Step::holdingEmpty;
          } else if (ctsHigh()) {
            rounds = 0;
            pc::idle();  // the interrupt is sending
            step = Step::checkCarrier;
          }
        }
        break;
      case Step::waitRounds: {
        ++rounds;
        keyPoll();
        step = Step::poll;
        for (uint16_t i = 0; i < doorState.drainRounds; ++i) {
          pc::delay(drainWaitMs);
          keyPoll();
          if (doorState.doorExit) return 0;
          if (doorState.uart.txCount == 0) {
            step = Step::holdingEmpty;
            break;
          }
        }
        if (step == Step::poll && rounds == drainGiveUpRounds) {
          doorState.ctsLow = 1;
          return 1;
        }
        break;
      }
      case Step::holdingEmpty:
        if (readRegister(lsrReg) & lsrThrEmpty) {
          doorState.ctsLow = 0;
          return 0;
        }
        step = Step::waitRounds;
        break;
    }
  }
}

uint16_t uartOutputLeft() {
  bool transmitterEmpty = readRegister(lsrReg) & pc::lsrTransmitterEmpty;
  return uint16_t(doorState.uart.txCount + (transmitterEmpty ? 0 : 1));
}

void uartDiscardOutput() {
  emptyQueue();
  doorState.xoffHeld = 0;
}

uint16_t uartBytesWaiting() {
  return doorState.uart.rxCount;
}

uint16_t uartBytesQueued() {
  return doorState.uart.txCount;
}

void uartAbandonQueue() {
  doorState.uart.txCount = 0;
}

void uartWriteDirect(uint8_t byte) {
  pc::InterruptsOff off;
  writeRegister(dataReg, byte);
}

}  // namespace door
