// The interrupt-14h drivers over a scripted line: what each call answers in
// the registers and what reaches the line, on the simulated clock.
#include "pc/int14_drivers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pc/scripted_line.h"

namespace {

using Install = void (*)(pc::Machine&, std::array<pc::Line*, 4>);

constexpr uint8_t serialVector = 0x14;
constexpr uint16_t fossilSignature = 0x1954;
// AH bits of the status calls.
constexpr uint8_t dataReady = 0x01, roomToSend = 0x20, outputEmpty = 0x40, timedOut = 0x80;
// AL bits of the status calls.
constexpr uint8_t cts = 0x10, dsr = 0x20, dcd = 0x80;

// A machine with a scripted line on one port of a driver.
struct Rig {
  explicit Rig(Install install, uint16_t onPort = 0) : port(onPort) {
    std::array<pc::Line*, 4> lines{};
    lines[port] = &line;
    install(machine, lines);
  }

  pc::Registers call(uint16_t ax) {
    pc::Registers r;
    r.ax = ax;
    r.dx = port;
    machine.intr(serialVector, r);
    return r;
  }
  uint16_t ax(uint16_t ax) { return call(ax).ax; }
  // Each byte with function 01h.
  void send(std::string_view bytes) {
    for (char c : bytes) call(uint16_t(0x0100 | uint8_t(c)));
  }
  // Function 02h until the given number of bytes have come.
  std::string receive(size_t n) {
    std::string bytes;
    while (bytes.size() < n) bytes += char(ax(0x0200) & 0xFF);
    return bytes;
  }

  pc::ScriptedLine line;
  pc::Machine machine;
  uint16_t port;
};

// n printable bytes in a repeating run, so that order and loss show.
std::string filler(size_t n) {
  std::string bytes;
  for (size_t i = 0; i < n; ++i) bytes += char('!' + i % 90);
  return bytes;
}

// A line like the host's: the caller's bytes arrive and its room comes back
// only at its service, and it counts the changes of what it answers (unless
// told not to, so that a driver asks it again at every look).
class ServicedLine final : public pc::Line {
 public:
  static constexpr size_t roomPerService = 64;

  explicit ServicedLine(bool counts = true) { countChanges(counts); }
  void callerSends(std::string_view bytes) { arriving_ += bytes; }
  // The room each service gives from now on: a caller who reads slowly.
  void setRoomPerService(size_t room) { refill_ = room; }
  void setCarrier(bool on) {
    carrier_ = on;
    changed();
  }
  const std::string& sent() const { return sent_; }

  size_t available() const override { return input_.size(); }
  size_t receive(uint8_t* bytes, size_t n) override {
    size_t count = std::min(n, input_.size());
    std::copy_n(input_.begin(), count, bytes);
    input_.erase(0, count);
    changed();
    return count;
  }
  size_t room() const override { return room_; }
  size_t send(const uint8_t* bytes, size_t n) override {
    size_t count = std::min(n, room_);
    sent_.append(reinterpret_cast<const char*>(bytes), count);
    room_ -= count;
    changed();
    return count;
  }
  bool carrier() const override { return carrier_; }
  bool clearToSend() const override { return room_ > 0; }
  bool dataSetReady() const override { return true; }
  void setDataTerminalReady(bool) override {}
  void setRequestToSend(bool) override {}
  void addFds(std::vector<pollfd>&) override {}
  void service() override {
    input_ += std::exchange(arriving_, {});
    room_ = refill_;
    changed();
  }

 private:
  std::string arriving_, input_, sent_;
  size_t room_ = roomPerService, refill_ = roomPerService;
  bool carrier_ = true;
};

// A machine with a serviced line on port 0 of a driver.
struct ServicedRig {
  explicit ServicedRig(Install install, bool countsChanges = true) : line(countsChanges) {
    install(machine, {&line, nullptr, nullptr, nullptr});
  }
  pc::Registers call(uint16_t ax) {
    pc::Registers r;
    r.ax = ax;
    r.dx = 0;
    machine.intr(serialVector, r);
    return r;
  }
  // Each byte with function 01h; a time-out is answered as the door
  // answers it, with a pause and the same byte again.
  void send(std::string_view bytes) {
    for (char c : bytes) {
      while (call(uint16_t(0x0100 | uint8_t(c))).ah() & timedOut) machine.idle();
    }
  }

  ServicedLine line;
  pc::Machine machine;
};

// What the tests of both drivers need to know about each.
struct Driver {
  const char* name;
  Install install;
  uint16_t raiseDtr, dropDtr;  // AX of the calls
  uint8_t fixedModemBits;      // AL bits of the status that do not follow the line (DTR off)
  std::vector<uint16_t> unknownCalls;
};

const Driver drivers[] = {
    {"FOSSIL",
     pc::installFossilDriver,
     0x0601,
     0x0600,
     0x08,
     {0x0700, 0x0B41, 0x0D00, 0x1B00, 0x7E00}},
    {"DIGI",
     pc::installDigiDriver,
     0x1300,
     0x0B00,
     0x00,
     {0x0000, 0x0400, 0x0501, 0x0600, 0x0C00, 0x1C00, 0x2000}},
};

// --- Both drivers ------------------------------------------------------------

TEST(FossilAndDigiDrivers, PortsWithoutALineGoToThePreviousHandler) {
  for (const Driver& driver : drivers) {
    SCOPED_TRACE(driver.name);
    pc::ScriptedLine line;
    pc::Machine machine;
    std::vector<uint16_t> passedOn;
    machine.setVector(serialVector, [&](pc::Registers& r) {
      passedOn.push_back(r.dx);
      r.ax = 0xBEEF;
    });
    driver.install(machine, {nullptr, nullptr, &line, nullptr});

    for (uint16_t dx : {0, 1, 2, 3, 4, 0x00FF, 0x0102}) {
      pc::Registers r;
      r.ax = 0x0300;
      r.dx = dx;
      machine.intr(serialVector, r);
      EXPECT_EQ(r.ax == 0xBEEF, dx != 2) << "port " << dx;
    }
    EXPECT_EQ(passedOn, (std::vector<uint16_t>{0, 1, 3, 4, 0x00FF, 0x0102}));
  }
}

TEST(FossilAndDigiDrivers, UnknownFunctionsLeaveTheRegistersAlone) {
  static const char marker[] = "marker";
  for (const Driver& driver : drivers) {
    for (uint16_t ax : driver.unknownCalls) {
      SCOPED_TRACE(std::string(driver.name) + " AX " + std::to_string(ax));
      Rig rig(driver.install);
      rig.line.callerSends("x");
      pc::Registers r;
      r.ax = ax;
      r.bx = 0x1111;
      r.cx = 0x2222;
      r.dx = 0;
      r.esbx = marker;
      r.dsdx = marker;
      rig.machine.intr(serialVector, r);
      EXPECT_EQ(r.ax, ax);
      EXPECT_EQ(r.bx, 0x1111);
      EXPECT_EQ(r.cx, 0x2222);
      EXPECT_EQ(r.dx, 0);
      EXPECT_EQ(r.esbx, marker);
      EXPECT_EQ(r.dsdx, marker);
      EXPECT_FALSE(r.carry);
    }
  }
}

TEST(FossilAndDigiDrivers, StatusReportsTheModemLines) {
  struct Lines {
    bool cts, dsr, dcd;
  };
  const Lines cases[] = {{false, false, false}, {true, false, false}, {false, true, false},
                         {false, false, true},  {true, true, true},   {true, false, true}};
  for (const Driver& driver : drivers) {
    for (const Lines& lines : cases) {
      SCOPED_TRACE(std::string(driver.name) + " CTS " + std::to_string(lines.cts) + " DSR " +
                   std::to_string(lines.dsr) + " DCD " + std::to_string(lines.dcd));
      Rig rig(driver.install);
      rig.line.setClearToSend(lines.cts);
      rig.line.setDataSetReady(lines.dsr);
      rig.line.setCarrier(lines.dcd);
      uint8_t al = rig.ax(0x0300) & 0xFF;
      uint8_t expected = (lines.cts ? cts : 0) | (lines.dsr ? dsr : 0) | (lines.dcd ? dcd : 0);
      EXPECT_EQ(al & (cts | dsr | dcd), expected);
      EXPECT_EQ(al & 0x0F, driver.fixedModemBits);
    }
  }
}

TEST(FossilAndDigiDrivers, BytesGoBothWaysOnTheirPort) {
  for (const Driver& driver : drivers) {
    for (uint16_t port : {0, 3}) {
      SCOPED_TRACE(std::string(driver.name) + " port " + std::to_string(port));
      Rig rig(driver.install, port);
      rig.send("Hello\r\n");
      rig.machine.service();
      EXPECT_EQ(rig.line.sent(), "Hello\r\n");
      rig.line.callerSends(std::string("y\0\xFF", 3));
      EXPECT_EQ(rig.receive(3), std::string("y\0\xFF", 3));
    }
  }
}

// The caller types more than the driver holds: it takes its fill and the rest
// waits on the line, and nothing is lost or reordered as the ring wraps.
TEST(FossilAndDigiDrivers, InputIsBoundedAndKeepsItsOrder) {
  for (const Driver& driver : drivers) {
    SCOPED_TRACE(driver.name);
    Rig rig(driver.install);
    std::string typed = filler(pc::int14BufferSize + 100);
    rig.line.callerSends(typed);
    rig.machine.service();
    EXPECT_EQ(rig.line.available(), typed.size() - pc::int14BufferSize);
    EXPECT_EQ(rig.receive(typed.size()), typed);
    EXPECT_EQ(rig.line.available(), 0u);
  }
}

// Queued output reaches the line at service points, with no call made.
TEST(FossilAndDigiDrivers, OutputFlowsWhileTheProgramIdles) {
  for (const Driver& driver : drivers) {
    SCOPED_TRACE(driver.name);
    Rig rig(driver.install);
    rig.line.limitRoom(2);
    rig.send("abcdef");
    EXPECT_EQ(rig.line.sent(), "ab");
    rig.machine.after(50, [&] { rig.line.allowMore(3); });
    rig.machine.after(100, [&] { rig.line.allowMore(10); });
    rig.machine.delay(75);
    EXPECT_EQ(rig.line.sent(), "abcde");
    rig.machine.idle();
    rig.machine.delay(50);
    EXPECT_EQ(rig.line.sent(), "abcdef");
  }
}

TEST(FossilAndDigiDrivers, ReceiveWaitsForAByte) {
  for (const Driver& driver : drivers) {
    SCOPED_TRACE(driver.name);
    Rig rig(driver.install);
    bool typed = false;
    rig.machine.after(300, [&] {
      typed = true;
      rig.line.callerSends("z");
    });
    EXPECT_EQ(rig.ax(0x0200), 'z');
    EXPECT_TRUE(typed);
  }
}

TEST(FossilAndDigiDrivers, DtrCallsReachTheLine) {
  for (const Driver& driver : drivers) {
    SCOPED_TRACE(driver.name);
    Rig rig(driver.install);
    rig.call(driver.raiseDtr);
    EXPECT_TRUE(rig.line.dataTerminalReady());
    rig.call(driver.dropDtr);
    EXPECT_FALSE(rig.line.dataTerminalReady());
    EXPECT_EQ(rig.line.hangUps(), 1);
    rig.call(driver.raiseDtr);
    EXPECT_TRUE(rig.line.dataTerminalReady());
    EXPECT_EQ(rig.line.hangUps(), 1);
  }
}

// Each wait inside a driver ends when the carrier goes, whatever it waited for.
TEST(FossilAndDigiDrivers, EveryWaitEndsWhenTheCarrierGoes) {
  struct Wait {
    const char* name;
    Install install;
    std::function<void(Rig&)> prepare;
    uint16_t ax;
    std::function<void(Rig&, const pc::Registers&)> check;
  };
  const Wait waits[] = {
      {"FOSSIL 01h on a full buffer", pc::installFossilDriver,
       [](Rig& rig) {
         rig.line.limitRoom(0);
         rig.send(filler(pc::int14BufferSize));
       },
       0x0141,
       [](Rig& rig, const pc::Registers& r) {
         EXPECT_EQ(r.ah() & roomToSend, 0) << "the byte was not taken";
         rig.line.allowMore(1000);
         rig.machine.service();
         EXPECT_EQ(rig.line.sent(), filler(pc::int14BufferSize));
       }},
      {"FOSSIL 02h with nothing received", pc::installFossilDriver, [](Rig&) {}, 0x0200,
       [](Rig&, const pc::Registers& r) { EXPECT_NE(r.ah() & timedOut, 0); }},
      {"FOSSIL 08h with output held", pc::installFossilDriver,
       [](Rig& rig) {
         rig.line.limitRoom(0);
         rig.send("unsent");
       },
       0x0800, [](Rig& rig, const pc::Registers&) { EXPECT_EQ(rig.line.sent(), ""); }},
      {"DIGI 02h with nothing received", pc::installDigiDriver, [](Rig&) {}, 0x0200,
       [](Rig&, const pc::Registers& r) { EXPECT_NE(r.ah() & timedOut, 0); }},
  };
  for (const Wait& wait : waits) {
    SCOPED_TRACE(wait.name);
    Rig rig(wait.install);
    wait.prepare(rig);
    bool dropped = false;
    rig.machine.after(2000, [&] {
      dropped = true;
      rig.line.setCarrier(false);
    });
    pc::Registers r = rig.call(wait.ax);
    EXPECT_TRUE(dropped) << "returned before the carrier went";
    wait.check(rig, r);
  }
}

// Text longer than the buffer and the line's room together reaches a line
// whose room comes back only at its service, whole and in order.
TEST(FossilAndDigiDrivers, LongTextReachesALineThatTakesItInBlocks) {
  for (const Driver& driver : drivers) {
    SCOPED_TRACE(driver.name);
    ServicedRig rig(driver.install);
    std::string text = filler(3 * pc::int14BufferSize + 7);
    rig.send(text);
    while (rig.line.sent().size() < text.size() && rig.line.carrier()) rig.machine.idle();
    EXPECT_EQ(rig.line.sent(), text);
  }
}

// The modem lines in each answer follow the line, also between two sends.
TEST(FossilAndDigiDrivers, AnswersFollowTheCarrierBetweenSends) {
  struct Call {
    const char* name;
    Install install;
    uint16_t ax;
  };
  const Call calls[] = {{"FOSSIL 01h", pc::installFossilDriver, 0x0141},
                        {"FOSSIL 03h", pc::installFossilDriver, 0x0300},
                        {"DIGI 03h", pc::installDigiDriver, 0x0300},
                        {"DIGI 05h", pc::installDigiDriver, 0x0500}};
  for (const Call& call : calls) {
    SCOPED_TRACE(call.name);
    ServicedRig rig(call.install);
    rig.send("ab");
    EXPECT_NE(rig.call(call.ax).al() & dcd, 0);
    rig.send("cd");
    rig.line.setCarrier(false);
    EXPECT_EQ(rig.call(call.ax).al() & dcd, 0);
  }
}

// One step of a script that a driver is put through.
enum class Op {
  send,     // value filler bytes, each with function 01h
  call,     // AX value
  type,     // the caller types bytes; they arrive at the line's service
  service,  // a service point
  idle,
  carrier,  // on when value is 1
  refill,   // the line's room at each service from now on
};
struct Step {
  Op op;
  uint16_t value = 0;
  std::string bytes = {};
};

// Every answer and how much the line had at each step's end.
std::vector<std::string> runScript(Install install, bool countsChanges,
                                   const std::vector<Step>& script) {
  ServicedRig rig(install, countsChanges);
  std::vector<std::string> seen;
  auto answer = [&](uint16_t ax) {
    pc::Registers r = rig.call(ax);
    seen.push_back(std::to_string(ax) + " -> " + std::to_string(r.ax) + " " + std::to_string(r.bx));
  };
  for (const Step& step : script) {
    switch (step.op) {
      case Op::send:
        for (char c : filler(step.value)) answer(uint16_t(0x0100 | uint8_t(c)));
        break;
      case Op::call:
        answer(step.value);
        break;
      case Op::type:
        rig.line.callerSends(step.bytes);
        break;
      case Op::service:
        rig.machine.service();
        break;
      case Op::idle:
        rig.machine.idle();
        break;
      case Op::carrier:
        rig.line.setCarrier(step.value == 1);
        break;
      case Op::refill:
        rig.line.setRoomPerService(step.value);
        break;
    }
    seen.push_back("sent " + rig.line.sent());
  }
  return seen;
}

// A line that counts its changes lets a driver answer from what the line last
// said while nothing moved; one that does not is asked again at every look.
// Whatever the line does, both get the same answers and the same bytes.
TEST(FossilAndDigiDrivers, ALineThatCountsItsChangesGetsWhatOneAskedEachTimeGets) {
  const std::string breakKey = "\x0B";
  struct Script {
    const char* name;
    std::vector<Step> steps;
  };
  const Script scripts[] = {
      {"a caller who reads",
       {{Op::send, 700},
        {Op::service},
        {Op::call, 0x0300},
        {Op::send, 64},
        {Op::send, 1},
        {Op::idle},
        {Op::call, 0x0300}}},
      {"a caller who reads slowly",
       {{Op::refill, 5},
        {Op::send, 600},
        {Op::call, 0x0300},
        {Op::idle},
        {Op::call, 0x0300},
        {Op::send, 3}}},
      {"a line with more room than the buffer",
       {{Op::refill, 1000}, {Op::service}, {Op::send, 600}, {Op::call, 0x0300}, {Op::send, 300}}},
      {"the caller types while the output flows",
       {{Op::send, 40},
        {Op::type, 0, "hi"},
        {Op::send, 40},
        {Op::service},
        {Op::send, 40},
        {Op::call, 0x0200},
        {Op::send, 40},
        {Op::call, 0x0300},
        {Op::type, 0, filler(300)},
        {Op::service},
        {Op::call, 0x0200},
        {Op::send, 30},
        {Op::call, 0x0A00},
        {Op::call, 0x0C00},
        {Op::send, 30},
        {Op::call, 0x0300}}},
      {"a break with checking on",
       {{Op::call, 0x1001},
        {Op::send, 100},
        {Op::type, 0, breakKey},
        {Op::send, 10},
        {Op::service},
        {Op::send, 10},
        {Op::call, 0x1000},
        {Op::call, 0x1002},
        {Op::send, 300},
        {Op::call, 0x0300},
        {Op::call, 0x1001},
        {Op::send, 20},
        {Op::service},
        {Op::call, 0x0300}}},
      {"the carrier goes and comes back",
       {{Op::send, 100},
        {Op::carrier, 0},
        {Op::send, 100},
        {Op::call, 0x0300},
        {Op::call, 0x0500},
        {Op::idle},
        {Op::carrier, 1},
        {Op::send, 10},
        {Op::call, 0x0300}}},
      {"purges, DTR and the closing drain",
       {{Op::send, 70},
        {Op::call, 0x0900},
        {Op::send, 5},
        {Op::call, 0x0600},
        {Op::call, 0x0B00},
        {Op::send, 5},
        {Op::call, 0x1300},
        {Op::call, 0x0601},
        {Op::send, 3},
        {Op::call, 0x1200},
        {Op::call, 0x0800},
        {Op::call, 0x1200}}},
  };
  for (const Driver& driver : drivers) {
    for (const Script& script : scripts) {
      SCOPED_TRACE(std::string(driver.name) + ", " + script.name);
      std::vector<std::string> counted = runScript(driver.install, true, script.steps);
      std::vector<std::string> asked = runScript(driver.install, false, script.steps);
      ASSERT_EQ(counted.size(), asked.size());
      auto [first, other] = std::mismatch(counted.begin(), counted.end(), asked.begin());
      EXPECT_EQ(first, counted.end())
          << "entry " << (first - counted.begin()) << ": " << *first << " against " << *other;
    }
  }
}

// --- FOSSIL ------------------------------------------------------------------

TEST(FossilDriver, InitialisationAnswersOnlyWhenInstalled) {
  for (uint16_t init : {0x1C00, 0x0400}) {
    SCOPED_TRACE(init);
    {
      pc::Machine bare;
      pc::Registers r;
      r.ax = init;
      r.bx = 0x1234;
      bare.intr(serialVector, r);
      EXPECT_EQ(r.ax, init);
      EXPECT_EQ(r.bx, 0x1234);
    }
    Rig rig(pc::installFossilDriver);
    pc::Registers r = rig.call(init);
    EXPECT_EQ(r.ax, fossilSignature);
    EXPECT_EQ(r.bh(), 5) << "revision";
    EXPECT_EQ(r.bl(), 0x1D) << "highest function: the release 1Dh";
    EXPECT_TRUE(rig.line.dataTerminalReady()) << "initialisation raises DTR";
  }
}

// The release leaves DTR as it is and still sends what was queued.
TEST(FossilDriver, ReleaseKeepsDtrAndTheQueuedOutput) {
  for (uint16_t release : {0x1D00, 0x0500}) {
    SCOPED_TRACE(release);
    Rig rig(pc::installFossilDriver);
    rig.call(uint16_t(release - 0x0100));
    rig.line.limitRoom(0);
    rig.send("bye");
    rig.call(release);
    EXPECT_TRUE(rig.line.dataTerminalReady());
    rig.line.allowMore(10);
    rig.machine.service();
    EXPECT_EQ(rig.line.sent(), "bye");
  }
}

TEST(FossilDriver, PeekShowsTheNextByteWithoutTakingIt) {
  struct Case {
    std::string typed;
    uint16_t peeked;
  };
  const Case cases[] = {{"", 0xFFFF},
                        {std::string("\0", 1), 0x0000},
                        {"A", 0x0041},
                        {"\xFF", 0x00FF},
                        {"xy", 0x0078}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.size());
    Rig rig(pc::installFossilDriver);
    rig.line.callerSends(c.typed);
    EXPECT_EQ(rig.ax(0x0C00), c.peeked);
    EXPECT_EQ(rig.ax(0x0C00), c.peeked) << "a peek takes nothing";
    if (!c.typed.empty()) {
      EXPECT_EQ(rig.receive(c.typed.size()), c.typed);
    }
    EXPECT_EQ(rig.ax(0x0C00), 0xFFFF);
  }
}

TEST(FossilDriver, StatusReportsTheBuffers) {
  struct Case {
    const char* name;
    std::function<void(Rig&)> prepare;
    uint8_t ah;
  };
  const Case cases[] = {
      {"nothing either way", [](Rig&) {}, roomToSend | outputEmpty},
      {"a byte received", [](Rig& rig) { rig.line.callerSends("k"); },
       dataReady | roomToSend | outputEmpty},
      {"output held by the line",
       [](Rig& rig) {
         rig.line.limitRoom(0);
         rig.send("abc");
       },
       roomToSend},
      {"output buffer full",
       [](Rig& rig) {
         rig.line.limitRoom(0);
         rig.send(filler(pc::int14BufferSize));
       },
       0},
      {"output sent",
       [](Rig& rig) {
         rig.line.limitRoom(0);
         rig.send("abc");
         rig.line.allowMore(3);
       },
       roomToSend | outputEmpty},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(pc::installFossilDriver);
    c.prepare(rig);
    uint16_t status = rig.ax(0x0300);
    EXPECT_EQ(status >> 8, c.ah);
    EXPECT_EQ(rig.ax(0x0000), status) << "set speed answers the status";
  }
}

TEST(FossilDriver, SendWaitsForRoomAndReturnsOnceItComes) {
  Rig rig(pc::installFossilDriver);
  rig.line.limitRoom(0);
  std::string queued = filler(pc::int14BufferSize);
  rig.send(queued);
  EXPECT_EQ((rig.ax(0x0300) >> 8) & roomToSend, 0);
  bool roomCame = false;
  rig.machine.after(500, [&] {
    roomCame = true;
    rig.line.allowMore(1);
  });
  uint16_t status = rig.ax(0x0100 | 'Z');
  EXPECT_TRUE(roomCame);
  EXPECT_EQ(rig.line.sent(), queued.substr(0, 1));
  EXPECT_EQ((status >> 8) & roomToSend, 0) << "the Z took the room that came";
  rig.line.allowMore(1000);
  rig.machine.service();
  EXPECT_EQ(rig.line.sent(), queued + "Z");
}

TEST(FossilDriver, FlushWaitsUntilTheOutputIsSent) {
  Rig rig(pc::installFossilDriver);
  rig.line.limitRoom(0);
  rig.send("hello");
  int rounds = 0;
  rig.machine.after(100, [&] {
    ++rounds;
    rig.line.allowMore(2);
  });
  rig.machine.after(200, [&] {
    ++rounds;
    rig.line.allowMore(3);
  });
  rig.call(0x0800);
  EXPECT_EQ(rounds, 2);
  EXPECT_EQ(rig.line.sent(), "hello");
}

TEST(FossilDriver, PurgesEmptyTheirBuffer) {
  Rig rig(pc::installFossilDriver);
  rig.line.limitRoom(0);
  rig.send("dropped");
  rig.line.callerSends("kept");
  rig.call(0x0900);
  rig.line.allowMore(100);
  rig.machine.service();
  EXPECT_EQ(rig.line.sent(), "");
  EXPECT_EQ(rig.ax(0x0C00), 'k') << "input stays through an output purge";

  rig.send("sent");
  rig.call(0x0A00);
  EXPECT_EQ(rig.ax(0x0C00), 0xFFFF);
  EXPECT_EQ(rig.line.available(), 0u);
  EXPECT_EQ(rig.line.sent(), "sent") << "output goes on through an input purge";
}

TEST(FossilDriver, CheckingTakesCtrlCAndCtrlKOutOfTheInput) {
  for (char breakKey : {'\x03', '\x0B'}) {
    SCOPED_TRACE(int(breakKey));
    Rig rig(pc::installFossilDriver);
    EXPECT_EQ(rig.ax(0x1001), 0);
    rig.line.limitRoom(0);
    rig.send("display");
    rig.line.callerSends(std::string("a") + breakKey + "b");
    EXPECT_EQ(rig.receive(2), "ab");
    EXPECT_EQ(rig.ax(0x0C00), 0xFFFF);
    rig.line.allowMore(100);
    rig.machine.service();
    EXPECT_EQ(rig.line.sent(), "") << "the break purged the queued output";
    EXPECT_EQ(rig.ax(0x1001), 1);
    EXPECT_EQ(rig.ax(0x1001), 0) << "reported once";
  }
}

TEST(FossilDriver, WithoutCheckingCtrlKIsAByteLikeAnyOther) {
  Rig rig(pc::installFossilDriver);
  rig.call(0x1001);
  rig.call(0x1000);
  rig.line.limitRoom(0);
  rig.send("display");
  rig.line.callerSends("\x0B\x03");
  EXPECT_EQ(rig.receive(2), "\x0B\x03");
  EXPECT_EQ(rig.ax(0x1000), 0);
  rig.line.allowMore(100);
  rig.machine.service();
  EXPECT_EQ(rig.line.sent(), "display");
}

TEST(FossilDriver, StoppedTransmitterSendsNothingUntilStarted) {
  Rig rig(pc::installFossilDriver);
  rig.call(0x1002);
  rig.send("held");
  rig.machine.service();
  rig.machine.idle();
  EXPECT_EQ(rig.line.sent(), "");
  EXPECT_EQ((rig.ax(0x0300) >> 8) & outputEmpty, 0);

  // Nothing would empty the buffer: the flush returns and the output stays.
  bool dropped = false;
  rig.machine.after(5000, [&] {
    dropped = true;
    rig.line.setCarrier(false);
  });
  rig.call(0x0800);
  EXPECT_FALSE(dropped);
  EXPECT_EQ(rig.line.sent(), "");

  EXPECT_EQ(rig.ax(0x1000), 0);
  EXPECT_EQ(rig.line.sent(), "held");
}

// The door's abort poll: a Ctrl-K reported, then the transmitter stopped.
TEST(FossilDriver, BreakReportThenStop) {
  Rig rig(pc::installFossilDriver);
  rig.call(0x1001);
  rig.line.callerSends("\x0B");
  EXPECT_EQ(rig.ax(0x1000), 1);
  rig.call(0x1002);
  rig.send("rest of the screen");
  rig.machine.idle();
  EXPECT_EQ(rig.line.sent(), "");
  rig.line.callerSends("\x0B");
  EXPECT_EQ(rig.receive(1), "\x0B") << "checking is off after the stop";
  rig.call(0x1001);
  EXPECT_EQ(rig.line.sent(), "rest of the screen");
}

// What 01h answers is what a status call right after it reports.
TEST(FossilDriver, TransmitAnswersTheStatusAfterTheByte) {
  struct Case {
    const char* name;
    long room;  // negative: unlimited
    size_t queued;
    std::string typed;
  };
  const Case cases[] = {
      {"a caller who reads", -1, 1, ""},
      {"a caller who reads, many bytes", -1, 3 * pc::int14BufferSize, ""},
      {"a byte typed", -1, 5, "k"},
      {"the line takes some", 3, 5, ""},
      {"the line takes none", 0, 1, ""},
      {"the buffer fills", 0, pc::int14BufferSize, ""},
      {"the line and the buffer fill", 10, pc::int14BufferSize + 10, "z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(pc::installFossilDriver);
    rig.line.limitRoom(c.room);
    rig.line.callerSends(c.typed);
    std::string bytes = filler(c.queued);
    rig.send(bytes.substr(0, bytes.size() - 1));
    uint16_t answer = rig.ax(uint16_t(0x0100 | uint8_t(bytes.back())));
    EXPECT_EQ(answer, rig.ax(0x0300));
  }
}

// With checking on, a break throws away only the output the line has not
// taken; what the door sends after it goes out.
TEST(FossilDriver, BreakPurgesOnlyWhatTheLineHasNotTaken) {
  struct Case {
    long room;  // negative: unlimited
    const char* sent;
  };
  const Case cases[] = {{-1, "before after"}, {0, " after"}, {3, "bef after"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.room);
    Rig rig(pc::installFossilDriver);
    rig.call(0x1001);
    rig.line.limitRoom(c.room);
    rig.send("before");
    rig.line.callerSends("\x0B");
    rig.line.limitRoom(-1);
    rig.send(" after");
    EXPECT_EQ(rig.ax(0x1001), 1);
    rig.machine.service();
    EXPECT_EQ(rig.line.sent(), c.sent);
  }
}

// A break that comes with the line's service purges the output the line
// had no room for, and the next 10h reports it.
TEST(FossilDriver, BreakAtTheLinesServiceIsSeenAtOnce) {
  ServicedRig rig(pc::installFossilDriver);
  rig.call(0x1001);
  std::string shown = filler(ServicedLine::roomPerService + 30);
  rig.send(shown);
  rig.line.callerSends("\x0B");
  rig.machine.service();
  rig.send("next");
  rig.machine.service();
  EXPECT_EQ(rig.line.sent(), shown.substr(0, ServicedLine::roomPerService) + "next");
  EXPECT_EQ(rig.call(0x1000).ax, 1);
}

// --- DIGI --------------------------------------------------------------------

TEST(DigiDriver, NamesItselfAtEsBx) {
  {
    pc::Machine bare;
    pc::Registers r;
    r.ax = 0x06FF;
    bare.intr(serialVector, r);
    EXPECT_EQ(r.esbx, nullptr);
  }
  Rig rig(pc::installDigiDriver);
  pc::Registers r = rig.call(0x06FF);
  ASSERT_NE(r.esbx, nullptr);
  // As the door reads it: up to four characters before a blank.
  std::string_view name(static_cast<const char*>(r.esbx));
  std::string_view word = name.substr(0, std::min(name.find(' '), size_t(4)));
  EXPECT_NE(word.find("DIGI"), std::string_view::npos) << name;
}

TEST(DigiDriver, OutputFreeFallsWhileQueuedAndRisesBackAsSent) {
  Rig rig(pc::installDigiDriver);
  rig.call(0x2001);
  rig.call(0x0900);
  uint16_t baseline = rig.ax(0x1200);
  EXPECT_EQ(baseline, pc::int14BufferSize);
  EXPECT_TRUE(rig.line.dataTerminalReady()) << "the port is open";
  EXPECT_TRUE(rig.line.requestToSend());

  rig.line.limitRoom(0);
  rig.send("queued");
  EXPECT_EQ(rig.ax(0x1200), baseline - 6);
  rig.line.allowMore(2);
  rig.machine.service();
  EXPECT_EQ(rig.ax(0x1200), baseline - 4);

  // The door's closing drain.
  int rounds = 0;
  for (unsigned ms : {100u, 200u, 300u, 400u}) {
    rig.machine.after(ms, [&] {
      ++rounds;
      rig.line.allowMore(1);
    });
  }
  while (rig.ax(0x1200) < baseline) rig.machine.idle();
  EXPECT_EQ(rounds, 4);
  EXPECT_EQ(rig.line.sent(), "queued");
}

TEST(DigiDriver, SendTimesOutWhileTheBufferIsFull) {
  Rig rig(pc::installDigiDriver);
  rig.line.limitRoom(0);
  std::string queued = filler(pc::int14BufferSize);
  for (char c : queued) EXPECT_EQ(rig.ax(uint16_t(0x0100 | uint8_t(c))) >> 8, 0);
  EXPECT_EQ((rig.ax(0x0300) >> 8) & roomToSend, 0);
  pc::Registers r = rig.call(0x0100 | '#');
  EXPECT_NE(r.ah() & timedOut, 0);
  EXPECT_EQ(rig.ax(0x1200), 0);

  rig.line.allowMore(1);
  rig.machine.service();
  EXPECT_NE((rig.ax(0x0300) >> 8) & roomToSend, 0);
  EXPECT_EQ(rig.ax(0x0100 | '#') >> 8, 0) << "the retry is taken";
  rig.line.allowMore(1000);
  rig.machine.service();
  EXPECT_EQ(rig.line.sent(), queued + "#");
}

TEST(DigiDriver, CountsTheBytesWaiting) {
  struct Case {
    std::string typed;
    uint16_t waiting;
  };
  const Case cases[] = {{"", 0},
                        {"a", 1},
                        {std::string("\0\0", 2), 2},
                        {"hello", 5},
                        {filler(pc::int14BufferSize + 40), pc::int14BufferSize}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.size());
    Rig rig(pc::installDigiDriver);
    rig.line.callerSends(c.typed);
    EXPECT_EQ(rig.ax(0x0A00), c.waiting);
    if (c.waiting == 0) continue;
    rig.receive(1);
    uint16_t refilled = std::min<uint16_t>(uint16_t(c.typed.size() - 1), pc::int14BufferSize);
    EXPECT_EQ(rig.ax(0x0A00), refilled);
  }
}

TEST(DigiDriver, ModemLinesCallReportsTheCarrier) {
  for (bool carrier : {true, false}) {
    SCOPED_TRACE(carrier);
    Rig rig(pc::installDigiDriver);
    rig.line.setCarrier(carrier);
    EXPECT_EQ((rig.ax(0x0500) & dcd) != 0, carrier);
  }
}

TEST(DigiDriver, StatusShowsDtrAsLastSet) {
  struct Case {
    uint16_t ax;
    bool dtr;
  };
  const Case cases[] = {{0x1300, true}, {0x0B00, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ax);
    Rig rig(pc::installDigiDriver);
    rig.call(c.dtr ? 0x0B00 : 0x1300);
    rig.call(c.ax);
    EXPECT_EQ(rig.ax(0x0300) & 0x01, c.dtr ? 1 : 0);
    EXPECT_EQ(rig.line.dataTerminalReady(), c.dtr);
  }
}

// The buffer counts as full only once the line has taken all it had room
// for: as many sends as the line and the buffer hold are taken.
TEST(DigiDriver, SendTimesOutOnlyWhenTheLineAndTheBufferAreFull) {
  for (long room : {0L, 5L, 300L}) {
    SCOPED_TRACE(room);
    Rig rig(pc::installDigiDriver);
    rig.line.limitRoom(room);
    std::string taken = filler(size_t(room) + pc::int14BufferSize);
    for (char c : taken) ASSERT_EQ(rig.ax(uint16_t(0x0100 | uint8_t(c))) >> 8, 0);
    EXPECT_NE(rig.call(0x0100 | '#').ah() & timedOut, 0);
    EXPECT_EQ(rig.ax(0x1200), 0);
    rig.machine.service();
    EXPECT_EQ(rig.line.sent(), taken.substr(0, size_t(room)));
  }
}

}  // namespace
