// A machine that sleeps through the ticks its tick watch says nobody needs:
// how far it sleeps, and that the ticks it owes on waking all come, in
// order, before what woke it.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "pc/machine.h"

namespace {

pc::MachineOptions sleeping() {
  pc::MachineOptions options;
  options.sleepThroughQuietTicks = true;
  return options;
}

class MachineSleepTest : public ::testing::Test {
 protected:
  MachineSleepTest() {
    pc::Handler bios = pc::getVector(0x08);
    pc::setVector(0x08, [this, bios](pc::Registers& r) {
      seen.push_back(m.clock().nowMicros());
      hostSeen.push_back(hostChanged);
      bios(r);
    });
  }
  // The watch names the tick the given number of ticks after the last one
  // delivered.
  void watchEvery(uint64_t ticks) {
    m.setTickWatch([ticks] { return ticks; });
  }

  pc::Machine m{sleeping()};
  std::vector<int64_t> seen;  // the clock as each tick was delivered
  std::vector<bool> hostSeen;
  bool hostChanged = false;
};

// A host source whose next service has work at hand.
class BusySource : public pc::HostSource {
 public:
  void addFds(std::vector<pollfd>&) override {}
  void service() override {}
  bool pending() const override { return true; }
};

TEST_F(MachineSleepTest, OneWaitReachesTheTickTheWatchNamesAndDeliversEveryTickOwed) {
  struct Case {
    const char* name;
    uint64_t ticks;
  } cases[] = {{"the next tick", 1},
               {"two ticks", 2},
               {"about a minute", 1092},
               {"over an hour, beyond the stall cap", 65536}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    uint64_t start = m.ticks(), waits = m.waits();
    seen.clear();
    watchEvery(c.ticks);
    m.idle();
    EXPECT_EQ(m.waits() - waits, 1u);
    EXPECT_EQ(m.ticks() - start, c.ticks);
    EXPECT_EQ(m.clock().nowMicros(), pc::Machine::tickTime(start + c.ticks));
    ASSERT_EQ(seen.size(), c.ticks);
  }
}

TEST_F(MachineSleepTest, WithoutTheOptionTheMachineWakesForEveryTick) {
  pc::Machine ticking;
  ticking.setTickWatch([] { return uint64_t(1000); });
  ticking.idle();
  EXPECT_EQ(ticking.ticks(), 1u);
}

TEST_F(MachineSleepTest, TicksOwedAtAWakeSeeTheHostAsItWasBeforeIt) {
  constexpr uint64_t sleepTicks = 1000;
  const int64_t wake = pc::Machine::tickTime(400) + 1234;  // between two ticks
  m.at(wake, [this] { hostChanged = true; });
  watchEvery(sleepTicks);
  m.idle();
  EXPECT_EQ(m.clock().nowMicros(), wake);  // the event cut the sleep short
  m.idle();                                // the rest, after it
  ASSERT_EQ(hostSeen.size(), m.ticks());
  ASSERT_GT(m.ticks(), 400u);
  for (size_t i = 0; i < hostSeen.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(hostSeen[i], pc::Machine::tickTime(i + 1) > wake);
  }
}

TEST_F(MachineSleepTest, ASourceWithWorkAtHandKeepsTheSleepToOneTick) {
  BusySource busy;
  m.addSource(&busy);
  watchEvery(1000);
  m.idle();
  EXPECT_EQ(m.ticks(), 1u);
  m.removeSource(&busy);
  m.idle();
  EXPECT_EQ(m.ticks(), 1001u);
}

TEST_F(MachineSleepTest, ADelaySleepsThroughQuietTicksToo) {
  watchEvery(100000);
  m.delay(30000);
  EXPECT_EQ(m.clock().nowMicros(), 30'000'000);
  EXPECT_EQ(m.waits(), 1u);
  EXPECT_EQ(seen.size(), m.ticks());
  EXPECT_LE(pc::Machine::tickTime(m.ticks()), 30'000'000);
  EXPECT_GT(pc::Machine::tickTime(m.ticks() + 1), 30'000'000);
}

}  // namespace
