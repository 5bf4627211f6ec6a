// The simulated clock: time moves only when waited on, and the calendar
// follows from the start.
#include "pc/clock.h"

#include <gtest/gtest.h>

namespace {

pc::DateTime at(int year, int month, int day, int hour, int minute, int second,
                int hundredths = 0) {
  pc::DateTime t;
  t.year = year;
  t.month = month;
  t.day = day;
  t.hour = hour;
  t.minute = minute;
  t.second = second;
  t.hundredths = hundredths;
  t.weekday = -1;  // the clock works it out
  return t;
}

TEST(SimulatedClock, StandsStillUntilWaitedOn) {
  auto clock = pc::makeSimulatedClock(pc::DateTime{});
  EXPECT_TRUE(clock->simulated());
  EXPECT_EQ(clock->nowMicros(), 0);
  EXPECT_EQ(clock->nowMicros(), 0);
  clock->waitUntil(1500, {});
  EXPECT_EQ(clock->nowMicros(), 1500);
  clock->waitUntil(700, {});  // never goes back
  EXPECT_EQ(clock->nowMicros(), 1500);
}

TEST(SimulatedClock, LocalTimeIsTheStartPlusTheTimeWaited) {
  struct Case {
    const char* name;
    pc::DateTime start;
    int64_t elapsed;
    pc::DateTime want;
    int weekday;
  } cases[] = {
      {"start", at(1993, 1, 1, 0, 0, 0), 0, at(1993, 1, 1, 0, 0, 0), 5},
      {"hundredths", at(1993, 1, 1, 0, 0, 0), 1'509'999, at(1993, 1, 1, 0, 0, 1, 50), 5},
      {"midnight", at(1993, 1, 1, 23, 59, 58), 3'000'000, at(1993, 1, 2, 0, 0, 1), 6},
      {"year end", at(1993, 12, 31, 23, 59, 59, 50), 600'000, at(1994, 1, 1, 0, 0, 0, 10), 6},
      {"leap day", at(1996, 2, 28, 23, 0, 0), 3'600'000'000, at(1996, 2, 29, 0, 0, 0), 4},
      {"century", at(1999, 12, 31, 23, 59, 59), 1'000'000, at(2000, 1, 1, 0, 0, 0), 6},
      {"past 2038", at(2038, 1, 19, 3, 14, 7), 86'400'000'000, at(2038, 1, 20, 3, 14, 7), 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto clock = pc::makeSimulatedClock(c.start);
    clock->waitUntil(c.elapsed, {});
    pc::DateTime t = clock->localTime();
    EXPECT_EQ(t.year, c.want.year);
    EXPECT_EQ(t.month, c.want.month);
    EXPECT_EQ(t.day, c.want.day);
    EXPECT_EQ(t.hour, c.want.hour);
    EXPECT_EQ(t.minute, c.want.minute);
    EXPECT_EQ(t.second, c.want.second);
    EXPECT_EQ(t.hundredths, c.want.hundredths);
    EXPECT_EQ(t.weekday, c.weekday);
  }
}

}  // namespace
