// The UART model seen from a driver: registers at base+0..7, bytes between
// the FIFOs and a scripted line, and interrupts through the 8259.
#include "pc/uart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "pc/scripted_line.h"

namespace {

using pc::UartChip;

// Works the UART model through its ports as a driver would, and compares registers, interrupts and
// the bytes on the line. Board ties a machine, a scripted line and a UART together, and its
// optional handler records IIR and serves what it finds. The scripted line is the far end, where
// tests queue caller bytes, limit room or move modem signals. The UART notices such changes when
// it is next looked at, by a register access or machine.service(), so tests take that look before
// judging. Small Line wrappers count or log calls where the grouping of sends matters.
constexpr uint16_t base = 0x3F8;
constexpr int irq = 4;
// One port, several registers: base reads as RBR and writes as THR, but is the divisor's low byte
// while LCR bit 7 (DLAB) is set. IER and DLM share base+1 in the same way.
constexpr uint16_t rbr = base, thr = base, dll = base, ier = base + 1, dlm = base + 1;
// IIR is what a read of base+2 gives and FCR what a write reaches, so FCR cannot be read back; the
// top bits of IIR tell whether the FIFO is on.
constexpr uint16_t iir = base + 2, fcr = base + 2, lcr = base + 3, mcr = base + 4;
constexpr uint16_t lsr = base + 5, msr = base + 6, scr = base + 7;
constexpr uint16_t picCommand = 0x20, picMask = 0x21;
constexpr uint8_t eoi = 0x20;

// Idle is 60h, THRE (20h) with TEMT (40h): nothing waits in the holder and nothing is being
// shifted out.
constexpr uint8_t lsrDataReady = 0x01, lsrThrEmpty = 0x20, lsrIdle = 0x60;
constexpr uint8_t msrCts = 0x10, msrDsr = 0x20, msrDcd = 0x80;
// On a PC, OUT2 gates the UART's interrupt line, so a driver wants 0Bh: DTR 1, RTS 2 and OUT2 8.
constexpr uint8_t mcrOut2 = 0x08, mcrDtrRtsOut2 = 0x0B;
// Bit 0 turns the FIFOs on; bits 6 and 7 ask for a receive trigger of 14 bytes.
constexpr uint8_t fifoProbe = 0xC1;

const char* name(UartChip chip) {
  return chip == UartChip::uart8250 ? "8250" : "16550A";
}

constexpr UartChip bothChips[] = {UartChip::uart8250, UartChip::uart16550A};

struct Lines {
  bool cts = true, dsr = true, dcd = true;
};

pc::ScriptedLine lineWith(Lines lines) {
  pc::ScriptedLine line;
  line.setClearToSend(lines.cts);
  line.setDataSetReady(lines.dsr);
  line.setCarrier(lines.dcd);
  return line;
}

// A machine with a UART at 3F8h on IRQ 4 and a scripted line behind it, and
// a handler on the UART's vector that does what a driver does.
struct Board {
  // An unwired board hands the UART a null line, yet still has its scripted line, so a test can
  // check that nothing arrived there.
  explicit Board(UartChip chip, Lines lines = {}, bool wired = true)
      : line(lineWith(lines)), uart(machine, base, irq, wired ? &line : nullptr, chip) {}

  uint8_t inp(uint16_t port) { return machine.inp(port); }
  void outp(uint16_t port, uint8_t value) { machine.outp(port, value); }
  void send(const std::string& text) {
    for (char c : text) outp(thr, uint8_t(c));
  }

  // Reads IIR, serves the condition it names (unless told to leave it
  // standing), ends the interrupt; the IRQ is unmasked at the 8259.
  void installHandler() {
    // The first 8259 maps IRQ 0 to vector 8, so IRQ 4 arrives at 0Ch. The handler captures this,
    // so a board must stay where it is once the handler is installed.
    machine.setVector(uint8_t(8 + irq), [this](pc::Registers&) {
      uint8_t id = inp(iir);
      seen.push_back(id);
      if (serve) {
        // The low four bits name the condition; masking drops the FIFO bits, so C4h is served like
        // 04h.
        switch (id & 0x0F) {
          // A line error is cleared by reading LSR.
          case 0x06:
            inp(lsr);
            break;
          // Reads until LSR shows no more data, since each RBR read may let further bytes in from
          // the line. One interrupt can so take more than the FIFO holds.
          case 0x04:
            while (inp(lsr) & lsrDataReady) received += char(inp(rbr));
            break;
          case 0x00:
            inp(msr);
            break;
          // 02h, transmitter empty, lands here: the IIR read above has already cleared it.
          default:
            break;
        }
      }
      // Until this arrives the 8259 counts IRQ 4 as in service and holds back the next one.
      outp(picCommand, eoi);
    });
    // A set bit masks its IRQ, so bit 4 (10h) is cleared and the others keep their state.
    outp(picMask, uint8_t(inp(picMask) & ~(1u << irq)));
  }
  size_t interrupts() const { return seen.size(); }

  // Declared ahead of uart, which uses both machine and line: members are built in this order and
  // destroyed in reverse, so the UART goes first.
  pc::Machine machine;
  pc::ScriptedLine line;
  pc::Uart uart;
  std::vector<uint8_t> seen;  // IIR as each interrupt found it
  std::string received;
  // When false the handler still reads IIR and ends the interrupt, but a data, error or modem
  // condition stays pending.
  bool serve = true;
};

// Letters in running order make a lost or swapped byte visible; sample(28) ends in ZAB.
std::string sample(size_t n) {
  std::string text;
  for (size_t i = 0; i < n; ++i) text += char('A' + i % 26);
  return text;
}

// --- Registers ------------------------------------------------------------

TEST(UartRegisters, PowerOnValuesOfBothChips) {
  for (UartChip chip : bothChips) {
    SCOPED_TRACE(name(chip));
    Board b(chip);
    EXPECT_EQ(int(b.inp(ier)), 0x00);
    // Bit 0 of IIR set means that nothing is pending.
    EXPECT_EQ(int(b.inp(iir)), 0x01);
    EXPECT_EQ(int(b.inp(lcr)), 0x00);
    EXPECT_EQ(int(b.inp(mcr)), 0x00);
    EXPECT_EQ(int(b.inp(lsr)), lsrIdle);
    // B0h, with the change bits 0 to 3 clear: signals that were up before the UART existed do not
    // count as changes.
    EXPECT_EQ(int(b.inp(msr)), msrCts | msrDsr | msrDcd);
  }
}

// IER keeps four bits and MCR five, so FFh reads back as 0Fh and 1Fh. LCR and SCR return the
// values tried here unchanged.
TEST(UartRegisters, WritableRegistersKeepTheirImplementedBits) {
  struct Case {
    const char* reg;
    uint16_t port;
    uint8_t written, readBack;
  };
  const Case cases[] = {
      {"IER", ier, 0xFF, 0x0F}, {"IER", ier, 0x05, 0x05}, {"LCR", lcr, 0x1B, 0x1B},
      {"LCR", lcr, 0x03, 0x03}, {"MCR", mcr, 0xFF, 0x1F}, {"MCR", mcr, 0x0B, 0x0B},
      {"SCR", scr, 0x5A, 0x5A}, {"SCR", scr, 0xA5, 0xA5},
  };
  for (UartChip chip : bothChips) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(name(chip)) + " " + c.reg + " " + std::to_string(c.written));
      // A new board for each value, so that none is read back from the case before.
      Board b(chip);
      b.outp(c.port, c.written);
      EXPECT_EQ(int(b.inp(c.port)), c.readBack);
    }
  }
}

TEST(UartLineStatus, DataReadyAndThrEmptyFollowTheBytes) {
  for (UartChip chip : bothChips) {
    SCOPED_TRACE(name(chip));
    Board b(chip);
    b.line.callerSends("A");
    EXPECT_EQ(int(b.inp(lsr)), lsrIdle | lsrDataReady);
    // Without room on the line B has to wait in the chip, which is what takes THRE and TEMT down.
    b.line.limitRoom(0);
    b.outp(thr, 'B');
    EXPECT_EQ(int(b.inp(lsr)), lsrDataReady);  // THRE and TEMT down while B waits
    EXPECT_EQ(b.inp(rbr), 'A');
    EXPECT_EQ(int(b.inp(lsr)), 0x00);
    b.line.allowMore(1);
    // The read itself passes B to the line and already reports the result, with no service call in
    // between.
    EXPECT_EQ(int(b.inp(lsr)), lsrIdle);
    EXPECT_EQ(b.line.sent(), "B");
  }
}

// Error bits 1 to 4 join the idle 60h, so 02h reads as 62h, and the read clears them. 81h has none
// of these bits and must leave LSR at 60h.
TEST(UartLineStatus, ReceiveErrorsReadOnceFromLsr) {
  struct Case {
    uint8_t reported, lsrFirst;
  };
  const Case cases[] = {
      {0x02, 0x62},  // overrun
      {0x04, 0x64},  // parity
      {0x08, 0x68},  // framing
      {0x10, 0x70},  // break
      {0x12, 0x72},  // overrun and break
      {0x81, 0x60},  // not error bits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.reported));
    Board b(UartChip::uart16550A);
    b.uart.receiveError(c.reported);
    EXPECT_EQ(int(b.inp(lsr)), c.lsrFirst);
    EXPECT_EQ(int(b.inp(lsr)), lsrIdle);
  }
}

// --- FIFO ------------------------------------------------------------------

TEST(UartFifo, ProbeFindsTheFifoOnlyOnA16550A) {
  struct Case {
    UartChip chip;
    uint8_t iirAfterProbe;
    bool fifo;
  };
  const Case cases[] = {{UartChip::uart16550A, 0xC1, true}, {UartChip::uart8250, 0x01, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(name(c.chip));
    Board b(c.chip);
    b.outp(fcr, fifoProbe);
    EXPECT_EQ(int(b.inp(iir)), c.iirAfterProbe);
    // The test a driver makes: C1h is the FIFO bits C0h with 01h for nothing pending, while an
    // 8250 ignores the write and answers 01h.
    EXPECT_EQ(bool(b.inp(iir) & 0x80), c.fifo);
    EXPECT_EQ(b.uart.fifoEnabled(), c.fifo);
    b.outp(fcr, 0x00);
    EXPECT_EQ(int(b.inp(iir)), 0x01);
    EXPECT_FALSE(b.uart.fifoEnabled());
  }
}

// Changing FCR bit 0 in either direction empties both FIFOs. Bit 1 empties receive and bit 2
// transmit, but only when bit 0 is set in the same write: 06h with the FIFO off does nothing, and
// 06h with it on empties both because it disables. C1h on an enabled FIFO keeps everything.
TEST(UartFifo, ControlBitsEmptyTheFifos) {
  struct Case {
    const char* what;
    UartChip chip;
    bool fifoFirst;
    uint8_t value;
    bool receiveKept, transmitKept, fifoAfter;
  };
  const Case cases[] = {
      {"clear receive", UartChip::uart16550A, true, 0x03, false, true, true},
      {"clear transmit", UartChip::uart16550A, true, 0x05, true, false, true},
      {"clear both", UartChip::uart16550A, true, 0x07, false, false, true},
      {"enable again", UartChip::uart16550A, true, 0xC1, true, true, true},
      {"disable", UartChip::uart16550A, true, 0x00, false, false, false},
      {"clear bits while disabling", UartChip::uart16550A, true, 0x06, false, false, false},
      {"enable", UartChip::uart16550A, false, 0x01, false, false, true},
      {"clear bits without enable", UartChip::uart16550A, false, 0x06, true, true, false},
      {"no FCR on an 8250", UartChip::uart8250, false, 0x07, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(name(c.chip)) + " " + c.what);
    Board b(c.chip);
    if (c.fifoFirst) b.outp(fcr, 0x01);
    // As much as each FIFO holds, so that nothing waits on the line.
    std::string incoming = c.fifoFirst ? "abc" : "a";
    std::string outgoing = c.fifoFirst ? "xyz" : "x";
    b.line.callerSends(incoming);
    b.line.limitRoom(0);
    b.send(outgoing);
    // Exactly 01h proves that both directions hold something. The read also brings the caller's
    // bytes into the chip; left on the line, they would outlast a clear and look as if the FIFO
    // had kept them.
    ASSERT_EQ(int(b.inp(lsr)), lsrDataReady);
    b.outp(fcr, c.value);
    EXPECT_EQ(b.uart.fifoEnabled(), c.fifoAfter);
    uint8_t status = b.inp(lsr);
    EXPECT_EQ(bool(status & lsrDataReady), c.receiveKept);
    EXPECT_EQ(bool(status & lsrThrEmpty), !c.transmitKept);
    std::string read;
    while (b.inp(lsr) & lsrDataReady) read += char(b.inp(rbr));
    EXPECT_EQ(read, c.receiveKept ? incoming : "");
    b.line.allowMore(100);
    // The value does not matter; the access makes the UART pass on whatever survived.
    b.inp(lsr);
    EXPECT_EQ(b.line.sent(), c.transmitKept ? outgoing : "");
  }
}

// --- Receive ---------------------------------------------------------------

struct Capacity {
  const char* what;
  UartChip chip;
  bool probe;  // FCR C1h first
  size_t bytes;
};
const Capacity capacities[] = {
    {"16550A with its FIFO", UartChip::uart16550A, true, 16},
    {"16550A without its FIFO", UartChip::uart16550A, false, 1},
    {"8250 after the probe", UartChip::uart8250, true, 1},
};

TEST(UartReceive, BytesComeFromTheLineOnlyAsTheFifoHasRoom) {
  const std::string text = sample(40);
  for (const Capacity& c : capacities) {
    SCOPED_TRACE(c.what);
    Board b(c.chip);
    if (c.probe) b.outp(fcr, fifoProbe);
    b.line.callerSends(text);
    EXPECT_EQ(b.line.available(), text.size());  // nothing taken without a look
    EXPECT_TRUE(b.inp(lsr) & lsrDataReady);
    // The LSR read fills the chip: of 40 bytes, 24 stay on the line with the FIFO and 39 without.
    EXPECT_EQ(b.line.available(), text.size() - c.bytes);
    b.machine.service();
    EXPECT_EQ(b.line.available(), text.size() - c.bytes);  // the rest stays on the line
    std::string read;
    while (b.inp(lsr) & lsrDataReady) {
      read += char(b.inp(rbr));
      // Each byte read makes room for one more from the line: after the first, 40 - 17 = 23 remain
      // with the FIFO. The min keeps the unsigned difference from wrapping once the chip has taken
      // the last of them.
      EXPECT_EQ(b.line.available(), text.size() - std::min(text.size(), read.size() + c.bytes));
    }
    EXPECT_EQ(read, text);
    EXPECT_EQ(b.line.available(), 0u);
  }
}

TEST(UartReceive, AnIdleMachineTakesTheReceivedDataInterrupt) {
  for (const Capacity& c : capacities) {
    SCOPED_TRACE(c.what);
    Board b(c.chip);
    if (c.probe) b.outp(fcr, fifoProbe);
    b.installHandler();
    b.outp(mcr, mcrDtrRtsOut2);
    b.outp(ier, 0x01);
    // Eleven bytes are fewer than the trigger of 14 that the probe asked for; the interrupt is due
    // all the same, as plain received data, 04h.
    b.line.callerSends("hello, door");
    EXPECT_EQ(b.interrupts(), 0u);
    // The bytes alone raise nothing. It takes this call for the UART to fetch them and interrupt.
    b.machine.service();
    ASSERT_GE(b.interrupts(), 1u);
    EXPECT_EQ(b.seen[0] & 0x0F, 0x04);
    EXPECT_EQ(b.received, "hello, door");
  }
}

// While no interrupt could follow, the host side's polling leaves the bytes
// on the line (for a driver that shares it); a register access takes them.
TEST(UartReceive, AnIdleMachineTakesBytesOnlyForTheReceiveInterrupt) {
  struct Case {
    uint8_t ierValue, mcrValue;
    bool takenByService;
  };
  // Both IER bit 0 and MCR bit 3 are needed: 0Eh lacks the first and 03h the second, while 0Dh
  // with 08h qualifies without DTR or RTS.
  const Case cases[] = {
      {0x00, 0x0B, false}, {0x0E, 0x0B, false}, {0x01, 0x03, false},
      {0x01, 0x0B, true},  {0x0D, 0x0B, true},  {0x0D, 0x08, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.ierValue) + " " + std::to_string(c.mcrValue));
    Board b(UartChip::uart16550A);
    b.outp(fcr, fifoProbe);
    b.outp(ier, c.ierValue);
    b.outp(mcr, c.mcrValue);
    b.line.callerSends("AB");
    b.machine.service();
    EXPECT_EQ(b.line.available(), c.takenByService ? 0u : 2u);
    // An LSR read takes the bytes in whatever IER and MCR say.
    EXPECT_TRUE(b.inp(lsr) & lsrDataReady);
    EXPECT_EQ(b.line.available(), 0u);
  }
}

// RBR keeps its last byte, so LSR is the one way to tell a new Z from the old one.
TEST(UartReceive, EmptyFifoReadsTheLastByteAgain) {
  for (UartChip chip : bothChips) {
    SCOPED_TRACE(name(chip));
    Board b(chip);
    b.line.callerSends("Z");
    EXPECT_EQ(b.inp(rbr), 'Z');
    EXPECT_EQ(b.inp(rbr), 'Z');
    EXPECT_FALSE(b.inp(lsr) & lsrDataReady);
  }
}

// --- Transmit --------------------------------------------------------------

TEST(UartTransmit, FifoDrainsOnlyAsTheLineHasRoom) {
  const std::string text = sample(20);
  const size_t firstRoom = 5;
  for (const Capacity& c : capacities) {
    SCOPED_TRACE(c.what);
    Board b(c.chip);
    if (c.probe) b.outp(fcr, fifoProbe);
    b.line.limitRoom(0);
    b.send(text);  // what does not fit is lost, as on the chip
    // The first bytes win: a write to a full chip is dropped and does not replace what waits. Of
    // twenty letters A to P stay with the FIFO, and A alone without it.
    const std::string kept = text.substr(0, c.bytes);
    EXPECT_EQ(b.line.sent(), "");
    EXPECT_EQ(b.inp(lsr) & 0x60, 0x00);
    b.line.allowMore(long(firstRoom));
    uint8_t status = b.inp(lsr);
    EXPECT_EQ(b.line.sent(), kept.substr(0, firstRoom));
    // Room for five empties a single holding register, but leaves 11 of 16 bytes in the FIFO, so
    // THRE stays down there.
    EXPECT_EQ(bool(status & lsrThrEmpty), kept.size() <= firstRoom);
    b.line.allowMore(100);
    b.machine.service();
    EXPECT_EQ(b.line.sent(), kept);
    EXPECT_EQ(int(b.inp(lsr)), lsrIdle);
  }
}

// Fifty bytes are more than any of these chips holds, and no status read comes between the writes.
// None is lost, because each can go on to the line as it is written.
TEST(UartTransmit, BytesLeaveAtOnceWhenTheLineHasRoom) {
  for (const Capacity& c : capacities) {
    SCOPED_TRACE(c.what);
    Board b(c.chip);
    if (c.probe) b.outp(fcr, fifoProbe);
    const std::string text = sample(50);
    b.send(text);
    EXPECT_EQ(b.line.sent(), text);
    EXPECT_EQ(int(b.inp(lsr)), lsrIdle);
  }
}

// A line that counts the sends that reach it, over a scripted line.
class CountedLine final : public pc::Line {
 public:
  explicit CountedLine(pc::ScriptedLine& line) : line_(line) {}
  size_t sends() const { return sends_; }
  size_t available() const override { return line_.available(); }
  size_t receive(uint8_t* bytes, size_t n) override { return line_.receive(bytes, n); }
  size_t room() const override { return line_.room(); }
  size_t send(const uint8_t* bytes, size_t n) override {
    // Counts the call itself, even if the line then takes nothing.
    ++sends_;
    return line_.send(bytes, n);
  }
  bool carrier() const override { return line_.carrier(); }
  bool clearToSend() const override { return line_.clearToSend(); }
  bool dataSetReady() const override { return line_.dataSetReady(); }
  void setDataTerminalReady(bool on) override { line_.setDataTerminalReady(on); }
  void setRequestToSend(bool on) override { line_.setRequestToSend(on); }
  void addFds(std::vector<pollfd>& fds) override { line_.addFds(fds); }
  void service() override { line_.service(); }

 private:
  pc::ScriptedLine& line_;
  size_t sends_ = 0;
};

// A transmit interrupt's burst, written byte by byte with a look at MSR
// before each as the door's driver does, reaches the line in one piece once
// the handler looks at LSR; bytes a handler leaves in the FIFO without
// looking reach it before the machine sleeps.
TEST(UartTransmit, AHandlersBurstGoesToTheLineInOnePiece) {
  for (bool looks : {true, false}) {
    SCOPED_TRACE(looks ? "the handler reads LSR at the end" : "the handler just returns");
    pc::Machine machine;
    pc::ScriptedLine scripted = lineWith({});
    CountedLine line(scripted);
    pc::Uart uart(machine, base, irq, &line, UartChip::uart16550A);
    const std::string burst = sample(15);
    size_t sendsInHandler = 0;
    bool sent = false;
    machine.setVector(uint8_t(8 + irq), [&](pc::Registers&) {
      machine.inp(iir);
      // Should a second interrupt come, sent makes this loop empty, so the burst cannot go out
      // twice.
      for (char c : sent ? std::string() : burst) {
        // This access must not push the bytes out, or the burst would reach the line in pieces.
        machine.inp(msr);
        machine.outp(thr, uint8_t(c));
      }
      if (looks) machine.inp(lsr);
      // Noted before the handler returns, to tell a send caused by the LSR read from one that
      // happens later.
      if (!sent) sendsInHandler = line.sends();
      sent = true;
      // Disarms the transmit interrupt, which the emptied FIFO would otherwise raise again.
      machine.outp(ier, 0x00);
      machine.outp(picCommand, eoi);
    });
    machine.outp(fcr, fifoProbe);
    machine.outp(mcr, mcrDtrRtsOut2);
    machine.outp(picMask, uint8_t(machine.inp(picMask) & ~(1u << irq)));
    // Sends are counted from here, apart from whatever the set-up caused.
    size_t before = line.sends();
    machine.outp(ier, 0x02);  // the holding register is empty: the interrupt comes at once
    if (looks) {
      EXPECT_EQ(sendsInHandler - before, 1u);
    } else {
      machine.idle();
    }
    EXPECT_EQ(scripted.sent(), burst);
    EXPECT_EQ(line.sends() - before, 1u);
  }
}

// A line that says how many bytes it takes quietly, and logs its sends and
// its DTR, over a scripted line.
class QuietLine final : public pc::Line {
 public:
  QuietLine(pc::ScriptedLine& line, size_t quiet) : line_(line), quiet_(quiet) {}
  const std::string& log() const { return log_; }
  size_t available() const override { return line_.available(); }
  size_t receive(uint8_t* bytes, size_t n) override { return line_.receive(bytes, n); }
  size_t room() const override { return line_.room(); }
  size_t send(const uint8_t* bytes, size_t n) override {
    size_t taken = line_.send(bytes, n);
    // Quiet room shrinks by what was really taken. The min stops the unsigned count from wrapping:
    // 15 bytes taken with 10 left end at 0.
    quiet_ -= std::min(quiet_, taken);
    log_ += "send " + std::to_string(taken) + ";";
    return taken;
  }
  size_t quietRoom() const override { return quiet_; }
  bool carrier() const override { return line_.carrier(); }
  bool clearToSend() const override { return line_.clearToSend(); }
  bool dataSetReady() const override { return line_.dataSetReady(); }
  void setDataTerminalReady(bool on) override {
    // DTR goes into the same log as the sends, so their order can be checked; bytes must go ahead
    // of a hang-up.
    log_ += on ? "dtr on;" : "dtr off;";
    line_.setDataTerminalReady(on);
  }
  void setRequestToSend(bool on) override { line_.setRequestToSend(on); }
  void addFds(std::vector<pollfd>& fds) override { line_.addFds(fds); }
  void service() override { line_.service(); }

 private:
  pc::ScriptedLine& line_;
  size_t quiet_;
  std::string log_;
};

// The bursts of many transmit interrupts wait on the wire while the line
// would take them quietly, and reach it in order, together: when its quiet
// room is used up, at service, before the machine sleeps, before DTR falls.
TEST(UartTransmit, BurstsWaitOnTheWireWhileTheLineTakesThemQuietly) {
  struct Case {
    const char* what;
    size_t quiet;
    int bursts;
    const char* logAfterBursts;  // what reached the line by the last burst's end
    // What sets the waiting bytes free, or null where the bursts alone have already sent them.
    void (*then)(pc::Machine&);
    const char* logAfter;
  };
  // With 40 quiet bytes two bursts of 15 fit and a third would not. They go as one send of 30,
  // which leaves 10; the last 15 exceed that and follow on their own. With 1000 nothing goes until
  // the step in then, and with 0 each burst goes separately.
  const Case cases[] = {
      {"the quiet room used up", 40, 3, "dtr on;send 30;send 15;", nullptr,
       "dtr on;send 30;send 15;"},
      {"at service", 1000, 2, "dtr on;", [](pc::Machine& m) { m.service(); }, "dtr on;send 30;"},
      {"before the machine sleeps", 1000, 2, "dtr on;", [](pc::Machine& m) { m.idle(); },
       "dtr on;send 30;"},
      {"before DTR falls", 1000, 2, "dtr on;", [](pc::Machine& m) { m.outp(mcr, mcrOut2); },
       "dtr on;send 30;dtr off;"},
      {"a line that cannot tell", 0, 2, "dtr on;send 15;send 15;", nullptr,
       "dtr on;send 15;send 15;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pc::Machine machine;
    pc::ScriptedLine scripted = lineWith({});
    QuietLine line(scripted, c.quiet);
    pc::Uart uart(machine, base, irq, &line, UartChip::uart16550A);
    std::string text = sample(size_t(15 * c.bursts));
    size_t next = 0;
    machine.setVector(uint8_t(8 + irq), [&](pc::Registers&) {
      machine.inp(iir);
      for (int i = 0; i < 15 && next < text.size(); ++i) {
        machine.inp(msr);
        machine.outp(thr, uint8_t(text[next++]));
      }
      // The look at LSR ends the burst. It sends at once on a line without quiet room, and may
      // leave the bytes waiting on one that has it.
      machine.inp(lsr);
      machine.outp(ier, 0x00);
      machine.outp(picCommand, eoi);
    });
    machine.outp(fcr, fifoProbe);
    machine.outp(mcr, mcrDtrRtsOut2);
    machine.outp(picMask, uint8_t(machine.inp(picMask) & ~(1u << irq)));
    // The handler leaves IER at 00h, so each of these writes arms the interrupt afresh.
    for (int b = 0; b < c.bursts; ++b) machine.outp(ier, 0x02);  // each interrupts at once
    EXPECT_EQ(line.log(), c.logAfterBursts);
    if (c.then) c.then(machine);
    EXPECT_EQ(line.log(), c.logAfter);
    if (std::string(c.logAfter).find("send") != std::string::npos) {
      EXPECT_EQ(scripted.sent(), text);
    }
  }
}

// --- Interrupts ------------------------------------------------------------

TEST(UartInterrupts, ArmingThreWithTheHolderEmptyInterruptsAtOnce) {
  struct Case {
    const char* what;
    UartChip chip;
    bool probe;
    uint8_t iirSeen;
  };
  // The same condition reads as C2h with the FIFO on, C0h and 02h, and as 02h without it.
  const Case cases[] = {
      {"16550A with its FIFO", UartChip::uart16550A, true, 0xC2},
      {"16550A without its FIFO", UartChip::uart16550A, false, 0x02},
      {"8250", UartChip::uart8250, false, 0x02},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board b(c.chip);
    if (c.probe) b.outp(fcr, fifoProbe);
    b.installHandler();
    b.outp(mcr, mcrDtrRtsOut2);
    b.outp(ier, 0x00);
    EXPECT_EQ(b.interrupts(), 0u);
    b.outp(ier, 0x02);
    ASSERT_EQ(b.interrupts(), 1u);  // right after the write, its service point
    EXPECT_EQ(int(b.seen[0]), c.iirSeen);
    b.machine.service();
    b.inp(lsr);
    EXPECT_EQ(b.interrupts(), 1u);  // reading IIR cleared it
    b.outp(ier, 0x00);
    // Off and on again counts as a new arming, although the holding register has been empty all
    // along.
    b.outp(ier, 0x02);
    EXPECT_EQ(b.interrupts(), 2u);
  }
}

TEST(UartInterrupts, TheTransmitterEmptyingInterruptsWhileTheMachineIdles) {
  for (UartChip chip : bothChips) {
    SCOPED_TRACE(name(chip));
    Board b(chip);
    b.installHandler();
    b.outp(mcr, mcrDtrRtsOut2);
    b.line.limitRoom(0);
    b.outp(thr, 'x');
    b.outp(ier, 0x02);  // armed with the holding register full: nothing yet
    b.machine.service();
    EXPECT_EQ(b.interrupts(), 0u);
    b.line.allowMore(1);
    // Room on the line is not noticed by itself; this call moves x out, and the emptied register
    // then interrupts.
    b.machine.service();
    ASSERT_EQ(b.interrupts(), 1u);
    EXPECT_EQ(int(b.seen[0]), 0x02);
    EXPECT_EQ(b.line.sent(), "x");
  }
}

TEST(UartInterrupts, NoIrqWithoutOut2) {
  // None of these has bit 3, OUT2, set.
  const uint8_t withoutOut2[] = {0x00, 0x01, 0x03, 0x07, 0x13};
  for (uint8_t value : withoutOut2) {
    SCOPED_TRACE(int(value));
    Board b(UartChip::uart16550A);
    b.installHandler();
    b.serve = false;
    b.outp(mcr, value);
    b.outp(ier, 0x0F);
    b.line.callerSends("x");
    b.machine.service();
    EXPECT_EQ(int(b.inp(iir)), 0x04);  // the condition stands inside the chip
    EXPECT_EQ(b.interrupts(), 0u);
    // Raising OUT2 lets out the request that already stands, with no new byte needed: 03h becomes
    // 0Bh and the interrupt follows at once.
    b.outp(mcr, uint8_t(value | mcrOut2));
    ASSERT_EQ(b.interrupts(), 1u);
    EXPECT_EQ(int(b.seen[0]), 0x04);
  }
}

// From the top the order is line status 06h, received data 04h, THRE 02h and modem status 00h; 01h
// means none. Only conditions enabled in IER compete.
TEST(UartInterrupts, IirReportsTheHighestPriorityCondition) {
  struct Case {
    const char* what;
    bool lineError, data, threEmpty, modemChange;
    uint8_t ierValue, expected;
  };
  // IER bits are 1 for data, 2 for THRE, 4 for line status and 8 for modem status. With all four
  // pending, 0Ah leaves out errors and data, so THRE is the highest left and IIR reads 02h.
  const Case cases[] = {
      {"all, all enabled", true, true, true, true, 0x0F, 0x06},
      {"all but line status", false, true, true, true, 0x0F, 0x04},
      {"all, line status off", true, true, true, true, 0x0B, 0x04},
      {"all, THRE and modem only", true, true, true, true, 0x0A, 0x02},
      {"THRE and modem", false, false, true, true, 0x0F, 0x02},
      {"all, modem only", true, true, true, true, 0x08, 0x00},
      {"modem alone", false, false, false, true, 0x0F, 0x00},
      {"all, none enabled", true, true, true, true, 0x00, 0x01},
      {"nothing pending", false, false, false, false, 0x0F, 0x01},
      {"line status alone", true, false, false, false, 0x04, 0x06},
      {"data alone", false, true, false, false, 0x01, 0x04},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board b(UartChip::uart16550A);
    // The holding register starts out empty, so a case without THRE has to park a byte in it, with
    // no room on the line to let it go.
    if (!c.threEmpty) {
      b.line.limitRoom(0);
      b.outp(thr, 'z');
    }
    if (c.lineError) b.uart.receiveError(0x10);
    if (c.data) b.line.callerSends("d");
    if (c.modemChange) b.line.setCarrier(false);
    b.outp(ier, c.ierValue);
    EXPECT_EQ(int(b.inp(iir)), c.expected);
  }
}

TEST(UartInterrupts, ServingEachConditionRevealsTheNext) {
  struct Step {
    uint8_t iir;
    uint16_t serve;  // the register a driver reads next
  };
  for (bool fifo : {false, true}) {
    SCOPED_TRACE(fifo ? "FIFO" : "no FIFO");
    Board b(UartChip::uart16550A);
    if (fifo) b.outp(fcr, fifoProbe);
    uint8_t high = fifo ? 0xC0 : 0x00;
    b.uart.receiveError(0x02);
    b.line.callerSends("d");
    b.line.setClearToSend(false);
    b.outp(ier, 0x0F);
    // Each register clears the condition named before it: LSR the error, RBR the byte, IIR the
    // THRE condition, MSR the modem change. The closing 01h shows that nothing is left.
    const Step steps[] = {{0x06, lsr}, {0x04, rbr}, {0x02, iir}, {0x00, msr}, {0x01, lsr}};
    for (const Step& s : steps) {
      // With the FIFO on, the top bits accompany every answer, so 06h reads as C6h.
      EXPECT_EQ(int(b.inp(iir)), high | s.iir);
      if (s.serve != iir) b.inp(s.serve);  // THRE: the IIR read itself
    }
  }
}

TEST(UartInterrupts, RewritingIerRaisesAStillPendingCondition) {
  struct Case {
    const char* what;
    uint8_t ierValue, iirSeen;
    void (*raise)(Board&);
  };
  const Case cases[] = {
      {"received data", 0x01, 0x04, [](Board& b) { b.line.callerSends("x"); }},
      {"line status", 0x04, 0x06, [](Board& b) { b.uart.receiveError(0x08); }},
      {"modem status", 0x08, 0x00, [](Board& b) { b.line.setCarrier(false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board b(UartChip::uart16550A);
    b.installHandler();
    b.serve = false;  // the condition is left standing
    b.outp(mcr, mcrDtrRtsOut2);
    b.outp(ier, c.ierValue);
    c.raise(b);
    b.machine.service();
    ASSERT_EQ(b.interrupts(), 1u);
    EXPECT_EQ(int(b.seen[0]), c.iirSeen);
    // The condition still stands, but the 8259 acts on a rising edge, so a steady output brings no
    // second interrupt.
    b.machine.service();
    b.outp(ier, c.ierValue);  // the same value again: the output never fell
    EXPECT_EQ(b.interrupts(), 1u);
    // Clearing IER lowers the output without clearing the condition. Setting it again raises the
    // output, and that edge is the second interrupt.
    b.outp(ier, 0x00);
    EXPECT_EQ(b.interrupts(), 1u);
    b.outp(ier, c.ierValue);
    ASSERT_EQ(b.interrupts(), 2u);
    EXPECT_EQ(int(b.seen[1]), c.iirSeen);
  }
}

// A driver's transmit side: up to 15 bytes a THRE interrupt with the FIFO,
// one without, and the IER rewritten at the end of every interrupt.
TEST(UartInterrupts, ThreInterruptsCarryAQueueOutAsTheLineTakesIt) {
  for (const Capacity& c : capacities) {
    SCOPED_TRACE(c.what);
    Board b(c.chip);
    if (c.probe) b.outp(fcr, fifoProbe);
    // Sizes the burst as a driver would, by IIR bit 7: 15 bytes with the FIFO, one without.
    const size_t burst = b.inp(iir) & 0x80 ? 15 : 1;
    const std::string text = sample(100);
    size_t next = 0;
    // The driver's copy of IER, data and THRE at first. It falls to 01h once the queue is empty,
    // and the end of the handler writes it back.
    uint8_t shadow = 0x03;
    int runs = 0;
    b.machine.setVector(uint8_t(8 + irq), [&](pc::Registers&) {
      ++runs;
      // Goes on until IIR shows bit 0 set, so a condition that arises while another is served is
      // dealt with in the same run.
      for (uint8_t id = b.inp(iir); !(id & 1); id = b.inp(iir)) {
        if ((id & 0x0F) != 0x02 || !(b.inp(lsr) & lsrThrEmpty)) continue;
        for (size_t i = 0; i < burst && next < text.size(); ++i) b.outp(thr, uint8_t(text[next++]));
        if (next == text.size()) b.outp(ier, shadow = 0x01);
      }
      b.outp(picCommand, eoi);
      // Dropping IER to zero and restoring it turns anything still pending into a new edge, which
      // would otherwise be missed after a long run.
      b.outp(ier, 0x00);
      b.outp(ier, shadow);
    });
    b.outp(picMask, uint8_t(b.inp(picMask) & ~(1u << irq)));
    b.outp(mcr, mcrDtrRtsOut2);
    b.line.limitRoom(7);
    b.outp(ier, 0x00);
    b.outp(ier, shadow);
    // With the FIFO the first burst puts 15 bytes in, of which 7 leave and 8 wait. With one
    // register they pass singly until the line is full.
    EXPECT_EQ(b.line.sent(), text.substr(0, 7));
    // The remaining 93 bytes need 14 rounds of 7; the limit of 100 turns a stalled transfer into a
    // failure instead of an endless loop.
    for (int round = 0; round < 100 && b.line.sent().size() < text.size(); ++round) {
      b.line.allowMore(7);
      b.machine.service();
    }
    EXPECT_EQ(b.line.sent(), text);
    EXPECT_GT(runs, 1);
  }
}

// The classic single-byte driver, which serves one byte per interrupt by
// LSR alone: every byte the holding register takes or gives up makes a new
// edge on the 8259, since the THR write or RBR read drops the output first. (With two conditions
// pending at once the output would never fall, on the chip as here, so each direction alone.)
TEST(UartInterrupts, EveryByteOfAHoldingRegisterIsAFreshInterrupt) {
  const std::string text = sample(12);
  for (const Capacity& c : capacities) {
    // The table also holds the 16-byte FIFO, which this single-byte driver leaves aside.
    if (c.bytes != 1) continue;
    for (uint8_t enabled : {uint8_t(0x01), uint8_t(0x02)}) {
      SCOPED_TRACE(std::string(c.what) + (enabled == 0x01 ? " receiving" : " sending"));
      Board b(c.chip);
      if (c.probe) b.outp(fcr, fifoProbe);
      size_t next = 0;
      std::string received;
      b.machine.setVector(uint8_t(8 + irq), [&](pc::Registers&) {
        uint8_t status = b.inp(lsr);
        if (enabled == 0x01 && (status & lsrDataReady)) received += char(b.inp(rbr));
        // Once the text is used up nothing is written, so the output does not fall again and the
        // chain of interrupts ends.
        if (enabled == 0x02 && (status & lsrThrEmpty) && next < text.size()) {
          b.outp(thr, uint8_t(text[next++]));
        }
        b.outp(picCommand, eoi);
      });
      b.outp(picMask, uint8_t(b.inp(picMask) & ~(1u << irq)));
      b.outp(mcr, mcrDtrRtsOut2);
      if (enabled == 0x01) b.line.callerSends(text);
      b.outp(ier, enabled);
      // The one push from outside: all twelve bytes must be through after it, each interrupt
      // leading to the next.
      b.machine.service();
      EXPECT_EQ(received, enabled == 0x01 ? text : "");
      EXPECT_EQ(b.line.sent(), enabled == 0x02 ? text : "");
    }
  }
}

// --- Modem lines -----------------------------------------------------------

TEST(UartModemStatus, LinesAndTheirDeltasSinceTheLastRead) {
  struct Case {
    const char* what;
    Lines start;
    std::vector<Lines> changes;  // each seen by an LSR read
    uint8_t first, second;
  };
  const Lines on{}, off{false, false, false};
  // The high half of MSR is the present state, CTS 10h, DSR 20h and carrier 80h; bits 0, 1 and 3
  // mark their changes. When CTS drops, B0h loses 10h and gains 01h, giving A1h; the first read
  // clears the mark, so the second gives A0h. A signal that dropped and came back still shows its
  // mark: B1h, then B0h.
  const Case cases[] = {
      {"steady", on, {}, 0xB0, 0xB0},
      {"CTS drops", on, {{false, true, true}}, 0xA1, 0xA0},
      {"DSR drops", on, {{true, false, true}}, 0x92, 0x90},
      {"carrier drops", on, {{true, true, false}}, 0x38, 0x30},
      {"carrier rises", {true, true, false}, {on}, 0xB8, 0xB0},
      {"everything drops", on, {off}, 0x0B, 0x00},
      {"everything rises", off, {on}, 0xBB, 0xB0},
      {"CTS drops and comes back", on, {{false, true, true}, on}, 0xB1, 0xB0},
      {"carrier drops and comes back", on, {{true, true, false}, on}, 0xB8, 0xB0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board b(UartChip::uart16550A, c.start);
    for (const Lines& l : c.changes) {
      b.line.setClearToSend(l.cts);
      b.line.setDataSetReady(l.dsr);
      b.line.setCarrier(l.dcd);
      // Has the UART see this step before the next one replaces it.
      b.inp(lsr);
    }
    EXPECT_EQ(int(b.inp(msr)), c.first);
    EXPECT_EQ(int(b.inp(msr)), c.second);
  }
}

TEST(UartModemStatus, AChangeIsSeenByTheNextMsrReadItself) {
  Board b(UartChip::uart8250);
  b.line.setCarrier(false);
  // No other access comes in between: carrier (80h) is gone and its change bit (08h) is set in
  // this first read.
  EXPECT_EQ(int(b.inp(msr)), msrCts | msrDsr | 0x08);
}

TEST(UartModemStatus, AnUnwiredPortReadsNoCarrier) {
  for (UartChip chip : bothChips) {
    SCOPED_TRACE(name(chip));
    Board b(chip, {}, false);
    b.outp(mcr, mcrDtrRtsOut2);
    // THRE is left out, since the empty holding register would otherwise answer 02h below.
    b.outp(ier, 0x0D);
    EXPECT_EQ(int(b.inp(msr)), 0x00);
    EXPECT_EQ(int(b.inp(iir)), 0x01);
    b.outp(thr, 'x');  // goes nowhere, but goes
    EXPECT_EQ(int(b.inp(lsr)), lsrIdle);
    b.machine.service();
    EXPECT_EQ(int(b.inp(lsr)), lsrIdle);
    EXPECT_EQ(b.line.sent(), "");
  }
}

TEST(UartModemControl, DtrAndRtsReachTheLine) {
  struct Case {
    uint8_t value;
    bool dtr, rts;
  };
  const Case cases[] = {
      {0x00, false, false}, {0x01, true, false}, {0x02, false, true},  {0x03, true, true},
      {0x0B, true, true},   {0x09, true, false}, {0x08, false, false}, {0x1F, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.value));
    Board b(UartChip::uart16550A);
    // DTR goes up first, so that a value without bit 0 is a real fall and counts as one hang-up.
    b.outp(mcr, mcrDtrRtsOut2);
    b.outp(mcr, c.value);
    EXPECT_EQ(b.line.dataTerminalReady(), c.dtr);
    EXPECT_EQ(b.line.requestToSend(), c.rts);
    EXPECT_EQ(b.line.hangUps(), c.dtr ? 0 : 1);
  }
}

TEST(UartModemControl, DroppingDtrHangsUpOnceAndRaisingItAnswersAgain) {
  Board b(UartChip::uart16550A);
  b.outp(mcr, mcrDtrRtsOut2);
  // 0Bh masked with F4h gives 00h.
  b.outp(mcr, uint8_t(b.inp(mcr) & 0xF4));  // DTR, RTS and OUT2 off
  EXPECT_FALSE(b.line.dataTerminalReady());
  EXPECT_FALSE(b.line.requestToSend());
  // DTR is already down, so writing zero again must not hang up a second time.
  b.outp(mcr, 0x00);
  EXPECT_EQ(b.line.hangUps(), 1);
  b.outp(mcr, mcrDtrRtsOut2);
  EXPECT_TRUE(b.line.dataTerminalReady());
  EXPECT_TRUE(b.line.requestToSend());
}

// --- Divisor latch ---------------------------------------------------------

TEST(UartDivisorLatch, DlabLeavesTheDataAlone) {
  for (UartChip chip : bothChips) {
    SCOPED_TRACE(name(chip));
    Board b(chip);
    b.line.callerSends("Q");
    b.outp(ier, 0x05);
    // 83h is DLAB with eight data bits; base and base+1 now lead to the divisor.
    b.outp(lcr, 0x83);
    // The port is also THR, so this byte must not turn up on the line as sent.
    b.outp(dll, 0x0C);
    b.outp(dlm, 0x00);
    EXPECT_EQ(int(b.inp(dll)), 0x0C);
    EXPECT_EQ(int(b.inp(dlm)), 0x00);
    EXPECT_EQ(b.line.sent(), "");
    EXPECT_EQ(int(b.inp(lsr)), lsrIdle | lsrDataReady);
    b.outp(lcr, 0x03);
    // The zero written to DLM went through the same port and must not have touched IER.
    EXPECT_EQ(int(b.inp(ier)), 0x05);
    EXPECT_EQ(b.inp(rbr), 'Q');
    // The divisor outlasts the switch back to the data registers.
    b.outp(lcr, 0x83);
    EXPECT_EQ(int(b.inp(dll)), 0x0C);
  }
}

// --- Host side -------------------------------------------------------------

// A line that counts how often the host side polls it.
class CountingLine final : public pc::Line {
 public:
  size_t available() const override { return 0; }
  size_t receive(uint8_t*, size_t) override { return 0; }
  size_t room() const override { return 0; }
  size_t send(const uint8_t*, size_t) override { return 0; }
  bool carrier() const override { return true; }
  bool clearToSend() const override { return true; }
  bool dataSetReady() const override { return true; }
  void setDataTerminalReady(bool) override { ++dtrSets; }
  void setRequestToSend(bool) override { ++rtsSets; }
  void addFds(std::vector<pollfd>& fds) override { fds.push_back({fd, POLLIN, 0}); }
  void service() override { ++services; }

  static constexpr int fd = 7;
  int services = 0, dtrSets = 0, rtsSets = 0;
};

TEST(UartHostSource, ServiceReachesTheLineAndItsDescriptors) {
  pc::Machine machine;
  CountingLine line;
  pc::Uart uart(machine, base, irq, &line);
  // Building the UART on the machine is enough for this call to reach the line, once.
  machine.service();
  EXPECT_EQ(line.services, 1);
  std::vector<pollfd> fds;
  uart.addFds(fds);
  ASSERT_EQ(fds.size(), 1u);
  EXPECT_EQ(fds[0].fd, CountingLine::fd);
}

// A driver rewrites MCR for every byte it sends; a serial device behind the
// line should hear only the changes.
TEST(UartHostSource, TheLineHearsDtrAndRtsOnlyWhenTheyChange) {
  pc::Machine machine;
  CountingLine line;
  pc::Uart uart(machine, base, irq, &line);
  // The first write raises both signals and the four repeats change neither, so the line hears one
  // call for each.
  for (int i = 0; i < 5; ++i) machine.outp(mcr, mcrDtrRtsOut2);
  EXPECT_EQ(line.dtrSets, 1);
  EXPECT_EQ(line.rtsSets, 1);
  // 09h keeps DTR and OUT2, so RTS is the only signal the line should hear about.
  machine.outp(mcr, 0x09);  // RTS down
  machine.outp(mcr, 0x09);
  EXPECT_EQ(line.dtrSets, 1);
  EXPECT_EQ(line.rtsSets, 2);
}

TEST(UartHostSource, AGoneUartLeavesItsPortsAndTheHostAlone) {
  pc::Machine machine;
  CountingLine line;
  {
    pc::Uart uart(machine, base, irq, &line);
    // A port that nothing claims reads FFh, so any other value shows the UART is answering.
    EXPECT_NE(machine.inp(lsr), 0xFF);
  }
  // The UART must have signed off from the machine when it was destroyed, or this would call into
  // an object that no longer exists.
  machine.service();
  EXPECT_EQ(line.services, 0);
  EXPECT_EQ(machine.inp(lsr), 0xFF);
}

}  // namespace
