// The UART: registers as the 8250 and 16550A datasheets lay them out, bytes
// moved to and from the line whenever a register is touched or the machine
// services its host sources, and the interrupt output worked out in one
// place and gated to the 8259 by OUT2 as on the PC's serial adapter.
#include "pc/uart.h"

#include <algorithm>
#include <array>

#include "pc/uart_registers.h"

namespace pc {

void UartFifo::compact() {
  if (begin_ == 0) return;
  std::copy(bytes_.begin() + long(begin_), bytes_.begin() + long(end_), bytes_.begin());
  end_ -= begin_;
  begin_ = 0;
}

Uart::Uart(Machine& machine, uint16_t base, int irq, Line* line, UartChip chip)
    : machine_(machine), base_(base), irq_(irq), line_(line), chip_(chip) {
  lastModem_ = modemLines();
  machine_.mapPorts(base_, uint16_t(base_ + uartRegister::count - 1), this);
  machine_.addSource(this);
}

Uart::~Uart() {
  machine_.removeSource(this);
  machine_.mapPorts(base_, uint16_t(base_ + uartRegister::count - 1), nullptr);
}

// Every access first lets the line catch up, so that a loop polling LSR
// sees its bit change. The output is looked at once after the register's
// own effect and, where the effect moved bytes or modem lines, again after
// the line moved, so that a THR write or an RBR read drops the interrupt and
// the transmitter emptying or the next byte raises it afresh, as on the
// chip. Any other access leaves nothing for the line to do.
uint8_t Uart::read(uint16_t port) {
  settle();
  uint8_t value = 0xFF;
  bool moved = false;
  switch (uint16_t(port - base_)) {
    case uartRegister::rbrThr:
      moved = !dlab();
      value = moved ? readRbr() : dll_;
      break;
    case uartRegister::ierDlm:
      value = dlab() ? dlm_ : ier_;
      break;
    case uartRegister::iirFcr:
      value = readIir();
      break;
    case uartRegister::lcr:
      value = lcr_;
      break;
    case uartRegister::mcr:
      value = mcr_;
      break;
    case uartRegister::lsr:
      value = readLsr();
      break;
    case uartRegister::msr:
      value = readMsr();
      break;
    case uartRegister::scr:
      value = scr_;
      break;
    default:
      break;
  }
  updateInterrupt();
  if (moved) settle();
  return value;
}

void Uart::write(uint16_t port, uint8_t value) {
  // MCR written with the value it holds, as the driver does before every
  // byte it sends, changes nothing on the chip or the line.
  if (uint16_t(port - base_) == uartRegister::mcr && (value & mcrWritable) == mcr_) return;
  settle();
  bool moved = false;
  switch (uint16_t(port - base_)) {
    case uartRegister::rbrThr:
      if (dlab()) {
        dll_ = value;
      } else {
        writeThr(value);
        moved = true;
      }
      break;
    case uartRegister::ierDlm:
      if (dlab()) {
        dlm_ = value;
      } else {
        writeIer(value);
      }
      break;
    case uartRegister::iirFcr:
      writeFcr(value);
      moved = true;
      break;
    case uartRegister::lcr:
      lcr_ = value;
      break;
    case uartRegister::mcr:
      moved = writeMcr(value);
      break;
    case uartRegister::scr:
      scr_ = value;
      break;
    default:  // LSR and MSR: writes are for factory tests on the chip
      break;
  }
  updateInterrupt();
  if (moved) settle();
}

void Uart::attachLine(Line* line) {
  line_ = line;
  settle();
}

void Uart::addFds(std::vector<pollfd>& fds) {
  if (line_) line_->addFds(fds);
}

// Received bytes are taken here only when they could interrupt: otherwise
// nothing sees them before a register access, which takes them itself, and
// a port the door does not drive (it talks through an int 14h driver on the
// same line) leaves every byte to the driver.
void Uart::service() {
  if (line_) line_->service();
  if ((ier_ & ierReceivedData) && (mcr_ & mcrOut2)) receive();
  transmit();
  noteModemChanges();
  updateInterrupt();
}

// Bytes the line already holds for the door, or bytes the line has room
// for: the next service moves them with no descriptor to wake it. A line
// that lost its carrier wakes nothing again.
bool Uart::pending() const {
  if (!line_) return false;
  return !line_->carrier() || line_->available() > 0 || (!tx_.empty() && line_->room() > 0);
}

void Uart::receiveError(uint8_t lsrBits) {
  lineStatusErrors_ |= uint8_t(lsrBits & lsrErrors);
  updateInterrupt();
}

// An empty FIFO reads its last byte again.
uint8_t Uart::readRbr() {
  if (!rx_.empty()) lastReceived_ = rx_.pop();
  return lastReceived_;
}

// A write while the FIFO (or the holding register) is full is lost; it still
// clears the THRE interrupt (8250 datasheet).
void Uart::writeThr(uint8_t value) {
  threPending_ = false;
  if (tx_.size() < fifoSize()) tx_.push(value);
}

// Reading IIR while it reports THRE clears that interrupt (8250 datasheet).
uint8_t Uart::readIir() {
  uint8_t iir = pendingInterrupt();
  if (iir == iirThrEmpty) threPending_ = false;
  if (fifoOn_) iir |= iirFifosEnabled;
  return iir;
}

// 16550A datasheet: bit 0 enables both FIFOs and changing it empties them;
// bits 1 and 2 empty one FIFO but only when written with bit 0 set; the
// trigger level is not modelled (the received data interrupt stands while any
// byte waits). An 8250 or 16450 has no FCR.
void Uart::writeFcr(uint8_t value) {
  if (chip_ != UartChip::uart16550A) return;
  bool enable = value & fcrEnable;
  bool clearReceive = enable && (value & fcrClearReceive);
  bool clearTransmit = enable && (value & fcrClearTransmit);
  if (enable != fifoOn_) clearReceive = clearTransmit = true;
  fifoOn_ = enable;
  if (clearReceive) rx_.clear();
  if (clearTransmit && !tx_.empty()) {
    tx_.clear();
    threPending_ = true;
  }
}

// Turning the THRE interrupt on while the holding register is empty raises
// it at once (8250 datasheet).
void Uart::writeIer(uint8_t value) {
  value &= ierWritable;
  bool threTurnedOn = (value & ierThrEmpty) && !(ier_ & ierThrEmpty);
  ier_ = value;
  if (threTurnedOn && tx_.empty()) threPending_ = true;
}

// DTR and RTS reach the line when they change: the driver rewrites MCR for
// every byte it sends. OUT2 is the PC adapter's interrupt gate; OUT1 and
// loopback are kept but do nothing.
bool Uart::writeMcr(uint8_t value) {
  value &= mcrWritable;
  uint8_t changed = mcr_ ^ value;
  mcr_ = value;
  if (!line_) return false;
  if (changed & mcrDtr) line_->setDataTerminalReady(value & mcrDtr);
  if (changed & mcrRts) line_->setRequestToSend(value & mcrRts);
  return changed & (mcrDtr | mcrRts);
}

// Reading LSR clears its error bits (8250 datasheet). With no shift
// register modelled, TEMT follows THRE.
uint8_t Uart::readLsr() {
  uint8_t lsr = lineStatusErrors_;
  lineStatusErrors_ = 0;
  if (!rx_.empty()) lsr |= lsrDataReady;
  if (tx_.empty()) lsr |= lsrThrEmpty | lsrTransmitterEmpty;
  return lsr;
}

// The lines as they are now and their changes since the last read, which
// the read clears (8250 datasheet). RI and its trailing edge stay 0.
uint8_t Uart::readMsr() {
  uint8_t msr = uint8_t(lastModem_ | msrDeltas_);  // the lines as the access's settle found them
  msrDeltas_ = 0;
  return msr;
}

void Uart::sync() {
  receive();
  transmit();
  noteModemChanges();
}

// Only as many bytes as the FIFO has room for: the rest wait on the line.
void Uart::receive() {
  if (!line_) return;
  while (rx_.size() < fifoSize() && line_->available() > 0) {
    size_t n = line_->receive(rx_.back(), fifoSize() - rx_.size());
    if (n == 0) break;
    rx_.grow(n);
  }
}

// Bytes leave as fast as the line takes them; with nothing on the port they
// go nowhere, as on an unwired connector.
void Uart::transmit() {
  if (tx_.empty()) return;
  if (!line_) {
    tx_.clear();
  } else {
    while (!tx_.empty()) {
      size_t n = std::min(tx_.size(), line_->room());
      if (n == 0) break;
      size_t taken = line_->send(tx_.front(), n);
      if (taken == 0) break;
      tx_.drop(taken);
    }
  }
  if (tx_.empty()) threPending_ = true;
}

void Uart::noteModemChanges() {
  uint8_t now = modemLines();
  msrDeltas_ |= uint8_t((now ^ lastModem_) >> msrDeltaShift);
  lastModem_ = now;
}

// 16550A datasheet priorities: line status, received data, THR empty, modem
// status.
uint8_t Uart::pendingInterrupt() const {
  if ((ier_ & ierLineStatus) && lineStatusErrors_) return iirLineStatus;
  if ((ier_ & ierReceivedData) && !rx_.empty()) return iirReceivedData;
  if ((ier_ & ierThrEmpty) && threPending_) return iirThrEmpty;
  if ((ier_ & ierModemStatus) && msrDeltas_) return iirModemStatus;
  return iirNone;
}

// The 8259 takes edges: a request goes up only when the output rises.
void Uart::updateInterrupt() {
  bool output = !(pendingInterrupt() & iirNone) && (mcr_ & mcrOut2);
  if (output && !irqLine_) machine_.pic().raise(irq_);
  irqLine_ = output;
}

void Uart::settle() {
  sync();
  updateInterrupt();
}

uint8_t Uart::modemLines() const {
  return line_ ? uint8_t(line_->modemSignals() & (msrCts | msrDsr | msrDcd)) : 0;
}

bool Uart::dlab() const {
  return lcr_ & lcrDlab;
}

}  // namespace pc
