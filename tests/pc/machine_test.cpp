// The machine: vectors, ports, the timer tick, and what happens at service
// points, all on the simulated clock.
#include "pc/machine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/pc/fakes.h"

namespace {

using pc_test::call;

// Ticks that fall in the first `micros` of the run, counted from the timer's
// own rate: 1193182 / 65536 a second.
uint64_t ticksWithin(int64_t micros) {
  // Whole seconds and the rest are scaled apart, each rounded down on its own, so pass either
  // whole seconds or less than one. 60 s gives 60 * 1193182 / 65536 = 1092.4, so 1092; half a
  // second gives 9.1, so 9.
  return uint64_t(micros / 1'000'000 * 1193182 / 65536 +
                  micros % 1'000'000 * 1193182 / 65536 / 1'000'000);
}

class MachineTest : public ::testing::Test {
 protected:
  // Hooks int 08h, counting ticks and chaining to the BIOS default.
  void countTicks() {
    // Chaining is needed for more than manners: the BIOS handler sends the end of interrupt, and
    // without it the 8259 would hold back the next tick.
    pc::Handler bios = pc::getVector(0x08);
    pc::setVector(0x08, [this, bios](pc::Registers& r) {
      ++tickCalls;
      bios(r);
    });
  }
  int64_t now() { return m.clock().nowMicros(); }

  // Must be declared before m. Building m's options fills this pointer in, and a later place in
  // the class would let the nullptr initialiser wipe it again.
  pc_test::FakeConsole* console = nullptr;
  pc::Machine m{pc_test::fakeConsoleOptions(console)};
  int tickCalls = 0;
};

TEST_F(MachineTest, IsTheCurrentMachine) {
  EXPECT_EQ(&pc::machine(), &m);
  {
    // The machine made last becomes the current one, even while an older one is still alive.
    pc::Machine inner;
    EXPECT_EQ(&pc::machine(), &inner);
  }
}

// A plain TEST without the fixture, since the fixture's own machine would be current and nothing
// would die.
TEST(MachineDeathTest, NoMachineAfterTheCurrentOneIsGone) {
  { pc::Machine gone; }
  EXPECT_DEATH(pc::machine(), "no machine");
}

TEST_F(MachineTest, TickTimesFollowTheTimerRate) {
  EXPECT_EQ(pc::Machine::tickTime(0), 0);
  // Tick n comes at n * 65536 / 1193182 seconds, rounded down to a microsecond: the first at
  // 54,925. After 1193182 ticks the division comes out even, at 65,536 seconds exactly.
  EXPECT_EQ(pc::Machine::tickTime(1), 65'536'000'000 / 1193182);
  EXPECT_EQ(pc::Machine::tickTime(1193182), 65'536'000'000);
  // A run of ten years stays exact.
  uint64_t n = 1193182ull * 87'600 + 17;
  // Multiplying this n by 65,536,000,000 directly would overflow 64 bits. The expected value is
  // built from whole groups of 1193182 ticks plus the 17 left over, which keeps it in range.
  EXPECT_EQ(pc::Machine::tickTime(n), 87'600 * 65'536'000'000 + 17 * 65'536'000'000 / 1193182);
}

TEST_F(MachineTest, IdleWaitsForTheNextTickAndDeliversIt) {
  countTicks();
  m.idle();
  EXPECT_EQ(now(), pc::Machine::tickTime(1));
  EXPECT_EQ(tickCalls, 1);
  m.idle();
  EXPECT_EQ(now(), pc::Machine::tickTime(2));
  EXPECT_EQ(tickCalls, 2);
  EXPECT_EQ(m.ticks(), 2u);
}

TEST_F(MachineTest, AMinuteHasTheTimersNumberOfTicks) {
  countTicks();
  while (pc::Machine::tickTime(m.ticks() + 1) <= 60'000'000) m.idle();
  // The loop stops when the next tick would fall beyond the minute, which leaves 1092.
  EXPECT_EQ(uint64_t(tickCalls), ticksWithin(60'000'000));
  EXPECT_EQ(m.ticks(), uint64_t(tickCalls));
}

TEST_F(MachineTest, DelayWaitsExactlyAndTicksMeanwhile) {
  countTicks();
  m.delay(1000);
  EXPECT_EQ(now(), 1'000'000);
  EXPECT_EQ(uint64_t(tickCalls), ticksWithin(1'000'000));
  // A zero delay returns without moving the clock, not even to the next tick.
  m.delay(0);
  EXPECT_EQ(now(), 1'000'000);
}

// Once the default handler has run, no interrupt may be left in service, or the next tick could
// not get through.
TEST_F(MachineTest, TheBiosTickHandlerEndsTheInterrupt) {
  m.idle();
  EXPECT_EQ(m.pic().inService(), 0);
}

TEST_F(MachineTest, ATickDueWhileInterruptsAreOffComesAtTheirEnd) {
  countTicks();
  {
    // The guard turns interrupts back on as its scope closes, and the held tick is delivered right
    // there, with no service call.
    pc::InterruptsOff off;
    m.delay(100);
    EXPECT_EQ(tickCalls, 0);
    EXPECT_FALSE(m.interruptsEnabled());
  }
  EXPECT_EQ(tickCalls, 1);
  // The tick was due at 54,925 but is delivered late, at 100,000; delivery doesn't move the clock.
  EXPECT_EQ(now(), 100'000);
}

// An 8259 remembers a single request per line, so the machine itself has to keep count of the
// other ticks owed.
TEST_F(MachineTest, SeveralTicksDueWhileInterruptsAreOffComeOneByOne) {
  std::vector<int64_t> seen;
  pc::Handler bios = pc::getVector(0x08);
  pc::setVector(0x08, [&, bios](pc::Registers& r) {
    // The count already includes the tick being delivered, so the nine ticks of half a second see
    // 1 to 9.
    seen.push_back(int64_t(m.ticks()));
    // A handler is entered with interrupts off, and they are back on once the last one returns.
    EXPECT_FALSE(m.interruptsEnabled());
    bios(r);
  });
  m.cli();
  m.delay(500);
  EXPECT_TRUE(seen.empty());
  m.sti();
  ASSERT_EQ(seen.size(), ticksWithin(500'000));
  for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], int64_t(i + 1));
  EXPECT_TRUE(m.interruptsEnabled());
}

TEST_F(MachineTest, AHostStallLosesTicksBeyondOneSecond) {
  countTicks();
  m.cli();
  // Ten seconds hold 182 ticks, but only about the last second's 18 are made up.
  m.delay(10'000);
  m.sti();
  // The request the 8259 held, and the last second's ticks.
  EXPECT_GE(uint64_t(tickCalls), ticksWithin(1'000'000));
  // The margin of two leaves room for the request already held and for where the one-second window
  // falls among the ticks.
  EXPECT_LE(uint64_t(tickCalls), ticksWithin(1'000'000) + 2);
  m.idle();  // and the timer goes on in step
  // Lost ticks don't shift the timer's grid: the next one is number 183, at the time it would have
  // had without the stall.
  EXPECT_EQ(now(), pc::Machine::tickTime(ticksWithin(10'000'000) + 1));
}

TEST_F(MachineTest, HandlersNeverNest) {
  int depth = 0, deepest = 0;
  pc::Handler bios = pc::getVector(0x08);
  pc::setVector(0x08, [&, bios](pc::Registers& r) {
    deepest = std::max(deepest, ++depth);
    bios(r);    // end of interrupt first, so only the machine holds the next one back
    pc::sti();  // as the door's handler does
    // Done on the first tick alone. The 200 ms make further ticks fall due inside the handler,
    // with interrupts on and the 8259 already released.
    if (m.ticks() == 1) m.delay(200);  // more ticks fall due
    // Matters only as a port access, a point where a pending interrupt could be taken; within a
    // handler it must not be.
    pc::outp(0x80, 0);
    pc::sti();
    --depth;
  });
  while (m.ticks() < 8) m.idle();
  EXPECT_EQ(deepest, 1);
  EXPECT_EQ(depth, 0);
}

TEST_F(MachineTest, AMaskedTimerDeliversNothingUntilUnmasked) {
  countTicks();
  // Bit 0 of the mask at port 21h is IRQ 0, the timer. The other bits are read back and kept.
  pc::outp(0x21, uint8_t(pc::inp(0x21) | 0x01));
  m.delay(500);
  EXPECT_EQ(tickCalls, 0);
  pc::outp(0x21, uint8_t(pc::inp(0x21) & ~0x01));
  pc::service();  // the ticks that fell due meanwhile arrive at the next service
  // Nine ticks, all of them delivered, because half a second stays under the one-second limit on
  // what is made up.
  EXPECT_EQ(uint64_t(tickCalls), ticksWithin(500'000));
}

TEST_F(MachineTest, AHandlerWithoutEndOfInterruptBlocksTheNextTick) {
  // Doesn't chain to the BIOS, so nobody ends the interrupt and IRQ 0 stays in service after the
  // first tick.
  pc::setVector(0x08, [this](pc::Registers&) { ++tickCalls; });
  for (int i = 0; i < 3; ++i) m.idle();
  EXPECT_EQ(tickCalls, 1);
  EXPECT_EQ(m.pic().inService(), 0x01);
  // The end-of-interrupt command lets the waiting tick in during this very port write. That call
  // sends none either, so the count stops at 2.
  pc::outp(0x20, 0x20);
  EXPECT_EQ(tickCalls, 2);
}

TEST_F(MachineTest, EventsRunInTimeOrderAtTheirTime) {
  std::vector<std::pair<std::string, int64_t>> ran;
  // The name is captured by value because the returned closure runs long after this call's
  // parameter is gone.
  auto record = [&](std::string name) { return [&, name] { ran.emplace_back(name, now()); }; };
  m.at(3000, record("c"));
  m.at(1000, record("a"));
  // after() counts milliseconds from now while at() takes a time in microseconds, so this lands at
  // 2000.
  m.after(2, record("b"));
  // Shares its time with "a"; events due together run in the order they were added.
  m.at(1000, record("a2"));
  m.delay(5);
  std::vector<std::pair<std::string, int64_t>> want = {
      {"a", 1000}, {"a2", 1000}, {"b", 2000}, {"c", 3000}};
  EXPECT_EQ(ran, want);
}

TEST_F(MachineTest, IdleWakesForAnEventBeforeTheNextTick) {
  bool ran = false;
  // Earlier than the first tick at 54,925, so the wait ends here with no tick delivered.
  m.at(10'000, [&] { ran = true; });
  m.idle();
  EXPECT_TRUE(ran);
  EXPECT_EQ(now(), 10'000);
  EXPECT_EQ(m.ticks(), 0u);
}

TEST_F(MachineTest, EachBreakRunsInt23hOnceAtTheNextServicePoint) {
  int breaks = 0;
  pc::setVector(0x23, [&](pc::Registers&) { ++breaks; });
  // Requests are counted, not merged into one flag: two of them before a service make two calls,
  // and none is left for the service after.
  m.requestBreak();
  m.requestBreak();
  EXPECT_EQ(breaks, 0);
  pc::service();
  EXPECT_EQ(breaks, 2);
  pc::service();
  EXPECT_EQ(breaks, 2);
}

TEST_F(MachineTest, CtrlBreakOnTheConsoleRunsInt23h) {
  int breaks = 0;
  pc::setVector(0x23, [&](pc::Registers&) { ++breaks; });
  // Stands for a key press that the machine finds when idle() looks at the console.
  console->pending.ctrlBreak = true;
  m.idle();
  EXPECT_EQ(breaks, 1);
}

TEST_F(MachineTest, EveryVectorCanBeChainedTo) {
  for (int n = 0; n < 256; ++n) {
    pc::Handler handler = pc::getVector(uint8_t(n));
    // Code that hooks a vector calls the old handler without testing it, so no vector may hand
    // back an empty one.
    ASSERT_TRUE(handler) << n;
  }
  pc::Registers r = call(0x12, 0x34);
  pc::getVector(0x23)(r);  // Ctrl-Break by default does nothing
  EXPECT_EQ(r.ax, 0x1234);
}

TEST_F(MachineTest, HangupRunsEachListenerOnce) {
  int first = 0, second = 0;
  m.onHangup([&] { ++first; });
  m.onHangup([&] { ++second; });
  pc::service();
  EXPECT_EQ(first + second, 0);
  m.requestHangup();
  // The second service shows that the request is used up by the first and doesn't run the
  // listeners again.
  pc::service();
  pc::service();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
}

TEST_F(MachineTest, ServiceIsNotEnteredAgainFromWithin) {
  bool outerRunning = false, innerRan = false, innerRanInside = false;
  m.at(0, [&] {
    outerRunning = true;
    // Already due when added, so the nested service below would run it at once if service could be
    // entered again. It has to wait until this event returns, yet still runs within the outer
    // pass.
    m.at(0, [&] {
      innerRan = true;
      innerRanInside = outerRunning;
    });
    pc::service();
    outerRunning = false;
  });
  pc::service();
  EXPECT_TRUE(innerRan);
  EXPECT_FALSE(innerRanInside);
}

TEST_F(MachineTest, SpeakerTonesRingTheConsoleBell) {
  for (int i = 0; i < 2; ++i) {
    // Bits 0 and 1 of port 61h gate timer channel 2 and let its output through to the speaker.
    pc::outp(0x61, uint8_t(pc::inp(0x61) | 0x03));
    // Selects channel 2 as a square wave, its divisor to follow low byte first.
    pc::outp(0x43, 0xB6);
    pc::outp(0x42, 0x90);
    // The high byte completes the divisor: 0x0190 is 400.
    pc::outp(0x42, 0x01);
    EXPECT_TRUE(m.speaker().sounding());
    // Silence between the rounds makes the second a new tone, so two tones ring two bells.
    pc::outp(0x61, uint8_t(pc::inp(0x61) & ~0x03));
  }
  EXPECT_EQ(m.speaker().tones(), 2u);
  EXPECT_EQ(m.speaker().divisor(), 400);
  EXPECT_EQ(console->bells, 2);
}

TEST_F(MachineTest, TeletypeBelRingsTheConsoleBell) {
  pc::Registers r = call(0x0E, 0x07);
  pc::intr(0x10, r);
  EXPECT_EQ(console->bells, 1);
}

TEST_F(MachineTest, RendersBeforeWaitingOnlyWhenTheScreenChanged) {
  m.idle();
  EXPECT_EQ(console->renders, 1);
  // Neither this wait nor the delay has anything new to show, so the count stays at the one render
  // of the first wait.
  m.idle();
  m.delay(100);
  EXPECT_EQ(console->renders, 1);
  pc::Registers r = call(0x0E, 'x');
  pc::intr(0x10, r);
  m.delay(100);
  EXPECT_EQ(console->renders, 2);
}

// Logs each access and answers a read with the low byte of the port, so the value alone tells
// which address reached it: 0x2FD gives 0xFD.
class FakeDevice : public pc::PortDevice {
 public:
  uint8_t read(uint16_t port) override {
    reads.push_back(port);
    return uint8_t(port & 0xFF);
  }
  void write(uint16_t port, uint8_t value) override { writes.emplace_back(port, value); }
  std::vector<uint16_t> reads;
  std::vector<std::pair<uint16_t, uint8_t>> writes;
};

TEST_F(MachineTest, PortsReachTheirDevicesAndEmptyAddressesReadFF) {
  FakeDevice uart;
  EXPECT_EQ(pc::inp(0x2FD), 0xFF);
  m.mapPorts(0x2F8, 0x2FF, &uart);
  EXPECT_EQ(pc::inp(0x2FD), 0xFD);
  pc::outp(0x2F8, 0x41);
  // Just past the range, whose last port is included. The device would have answered 0x00 here, so
  // 0xFF shows it wasn't asked.
  EXPECT_EQ(pc::inp(0x300), 0xFF);
  EXPECT_EQ(uart.reads, std::vector<uint16_t>{0x2FD});
  EXPECT_EQ(uart.writes, (std::vector<std::pair<uint16_t, uint8_t>>{{0x2F8, 0x41}}));
  // A null device unmaps the range. It must happen before uart goes out of scope, because the
  // fixture's machine outlives it.
  m.mapPorts(0x2F8, 0x2FF, nullptr);
  EXPECT_EQ(pc::inp(0x2FD), 0xFF);
  EXPECT_EQ(uart.reads.size(), 1u);
}

// A device's shortcuts answer for it only while they hold: the read while
// its count stands, the write for the one value; a new mapping drops them.
TEST_F(MachineTest, ShortcutsAnswerForTheirDeviceOnlyWhileTheyHold) {
  FakeDevice uart, other;
  m.mapPorts(0x2F8, 0x2FF, &uart);
  // A shortcut is given only to the device mapped at that port: 0x300 is outside uart's range, and
  // other isn't mapped at all.
  EXPECT_EQ(m.shortcutAt(0x300, &uart), nullptr);
  EXPECT_EQ(m.shortcutAt(0x2FE, &other), nullptr);
  uint64_t count = 7;
  // The read shortcut answers 0xB0 as long as count equals 7. Its last field of -1 matches no
  // byte, so writes to this port aren't dropped.
  pc::PortShortcut* msr = m.shortcutAt(0x2FE, &uart);
  pc::PortShortcut* mcr = m.shortcutAt(0x2FC, &uart);
  ASSERT_NE(msr, nullptr);
  ASSERT_NE(mcr, nullptr);
  *msr = {&count, 7, 0xB0, -1};
  mcr->unchanged = 0x0B;

  // uart itself would have answered 0xFE, so 0xB0 can only come from the shortcut.
  EXPECT_EQ(pc::inp(0x2FE), 0xB0);  // the count stands
  pc::outp(0x2FC, 0x0B);            // the value it holds
  EXPECT_TRUE(uart.reads.empty());
  EXPECT_TRUE(uart.writes.empty());
  ++count;
  EXPECT_EQ(pc::inp(0x2FE), 0xFE);  // moved: the device answers
  // Differs from the 0x0B held in the shortcut, so this write goes through to the device.
  pc::outp(0x2FC, 0x09);
  EXPECT_EQ(pc::inp(0x2FD), 0xFD);  // no shortcut at LSR
  EXPECT_EQ(uart.reads, (std::vector<uint16_t>{0x2FE, 0x2FD}));
  EXPECT_EQ(uart.writes, (std::vector<std::pair<uint16_t, uint8_t>>{{0x2FC, 0x09}}));

  uint64_t before = m.mappings();
  // Puts the count back to where the old shortcut would hold, so that only the new mapping can
  // explain the device's own answer below.
  count = 7;
  m.mapPorts(0x2FE, 0x2FE, &other);
  EXPECT_NE(m.mappings(), before);
  EXPECT_EQ(pc::inp(0x2FE), 0xFE);  // the new device's own answer
  EXPECT_EQ(other.reads, std::vector<uint16_t>{0x2FE});
  m.mapPorts(0x2F8, 0x2FF, &uart);
  pc::outp(0x2FC, 0x0B);  // mapped afresh: no shortcut is left to drop it
  EXPECT_EQ(uart.writes.back(), (std::pair<uint16_t, uint8_t>{0x2FC, 0x0B}));
  // Both devices are locals that the machine outlives, so their ports are emptied before they go.
  m.mapPorts(0x2F8, 0x2FF, nullptr);
}

TEST_F(MachineTest, PortAccessTakesInterruptsButLeavesTheHostToService) {
  int events = 0, interrupts = 0;
  m.at(0, [&] { ++events; });
  pc::Handler previous = pc::getVector(0x0F);
  pc::setVector(0x0F, [&](pc::Registers&) {
    ++interrupts;
    pc::outp(0x20, 0x20);
  });
  // Clears bit 7 alone, leaving the other lines masked or not as they were.
  pc::outp(0x21, uint8_t(m.pic().mask() & ~0x80));  // IRQ 7 unmasked
  m.cli();
  m.pic().raise(7);
  pc::inp(0x3FD);
  EXPECT_EQ(interrupts, 0);  // interrupts off: no service point
  // The request raised while interrupts were off is kept, and taken as soon as they come on.
  m.sti();
  EXPECT_EQ(interrupts, 1);
  m.pic().raise(7);
  pc::inp(0x3FD);
  EXPECT_EQ(interrupts, 2);  // taken at the port access
  EXPECT_EQ(events, 0);      // the host waits for a service
  pc::service();
  EXPECT_EQ(events, 1);
  pc::setVector(0x0F, previous);
}

TEST_F(MachineTest, PortAccessInsideAHandlerIsNoServicePoint) {
  int ran = 0;
  pc::Handler bios = pc::getVector(0x08);
  pc::setVector(0x08, [&, bios](pc::Registers& r) {
    pc::sti();
    // Due at once, so a host service during the port read below would run it inside the handler.
    m.at(now(), [&] { ++ran; });
    pc::inp(0x3FD);
    EXPECT_EQ(ran, 0);
    bios(r);
  });
  m.cli();
  m.delay(100);
  // The delay covers one tick, held until now; delivering it from here must not bring on a host
  // service after the handler either.
  m.sti();  // the tick arrives here, outside any service point
  EXPECT_EQ(m.ticks(), 1u);
  EXPECT_EQ(ran, 0);
  pc::service();
  EXPECT_EQ(ran, 1);
}

TEST_F(MachineTest, DefaultVectorsAreTheBiosAndDos) {
  pc::Registers r = call(0x0E, 'A');
  pc::intr(0x10, r);
  EXPECT_EQ(m.video().cell(0, 0).ch, 'A');
  r = call(0x02, 0, 0, 0, 'B');
  pc::intr(0x21, r);
  // The next column: BIOS and DOS output move the same cursor.
  EXPECT_EQ(m.video().cell(0, 1).ch, 'B');
  // Scan code 1Eh in the high byte and 'a' in the low one, which is how int 16h returns a key in
  // AX.
  m.keyboard().push(0x1E61);
  r = call(0x00);
  pc::intr(0x16, r);
  EXPECT_EQ(r.ax, 0x1E61);
  r = call(0x12, 0x34, 0x5678);
  pc::intr(0x60, r);  // nothing there
  EXPECT_EQ(r.ax, 0x1234);
  // Clearing a vector leaves it callable: the interrupt then returns with the registers untouched.
  pc::setVector(0x61, nullptr);
  pc::intr(0x61, r);
  EXPECT_EQ(r.ax, 0x1234);
}

TEST_F(MachineTest, AHandlerMayUnhookItselfWhileItRuns) {
  pc::Handler bios = pc::getVector(0x10);
  int calls = 0;
  pc::setVector(0x10, [&, bios](pc::Registers& r) {
    ++calls;
    // Replaces the handler now running, whose captured bios is used on the next line. The machine
    // has to keep the closure alive until the call returns.
    pc::setVector(0x10, bios);
    bios(r);
  });
  pc::Registers r = call(0x0E, 'A');
  pc::intr(0x10, r);
  pc::intr(0x10, r);
  EXPECT_EQ(calls, 1);
  // The second interrupt goes straight to the BIOS handler, so both letters appear though the hook
  // ran once.
  EXPECT_EQ(m.video().rowText(0).substr(0, 2), "AA");
}

// A handler that a call nested in it replaces keeps what it holds until the
// outer call returns, and lets go of it then; so does a handler replaced
// inside an exception's way out.
TEST_F(MachineTest, AReplacedHandlerLivesUntilTheOuterCallReturns) {
  for (bool throws : {false, true}) {
    SCOPED_TRACE(throws);
    auto held = std::make_shared<int>(7);
    // The shared pointer is then moved into the handler, so this watch expires just when the last
    // copy of that closure is destroyed.
    std::weak_ptr<int> watch = held;
    bool aliveAfterNested = false;
    pc::setVector(0x60, [held = std::move(held), &aliveAfterNested, throws](pc::Registers& r) {
      pc::intr(0x61, r);
      // Runs after the nested call has cleared vector 60h, so reading held here needs the replaced
      // closure to be still alive.
      aliveAfterNested = *held == 7;
      if (throws) throw 1;
    });
    pc::setVector(0x61, [](pc::Registers&) { pc::setVector(0x60, nullptr); });
    pc::Registers r;
    if (throws) {
      EXPECT_ANY_THROW(pc::intr(0x60, r));
    } else {
      pc::intr(0x60, r);
    }
    EXPECT_TRUE(aliveAfterNested);
    // By now nothing may hold the old handler, whether it returned or threw; a copy kept for later
    // would leak what it owns.
    EXPECT_TRUE(watch.expired());
  }
}

class FakeSource : public pc::HostSource {
 public:
  explicit FakeSource(int fd) : fd_(fd) {}
  void addFds(std::vector<pollfd>& fds) override { fds.push_back({fd_, POLLIN, 0}); }
  void service() override {
    ++services;
    if (onService) onService();
  }
  int services = 0;
  // Lets a test change the machine's list of sources in the middle of a pass over it.
  std::function<void()> onService;

 private:
  int fd_;
};

TEST_F(MachineTest, HostSourcesAreServedUntilRemoved) {
  FakeSource a(3), b(4);
  m.addSource(&a);
  m.addSource(&b);
  // Takes b off the list while the machine is walking it, so the walk must notice removals as it
  // goes.
  a.onService = [&] { m.removeSource(&b); };  // and b is not served after that
  pc::service();
  EXPECT_EQ(a.services, 1);
  EXPECT_EQ(b.services, 0);
  m.removeSource(&a);
  // With both sources gone the wait has to run without touching either object.
  m.idle();
  EXPECT_EQ(a.services, 1);
}

}  // namespace
