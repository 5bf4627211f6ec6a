// The real clock against the host's own clocks.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <ctime>

#include "pc/host/local_time.h"
#include "pc/host/real_clock.h"

namespace pc::host {
namespace {

TEST(RealClock, IsNotSimulated) {
  EXPECT_FALSE(makeRealClock()->simulated());
}

TEST(RealClock, StartsNearZeroAndNeverGoesBack) {
  auto clock = makeRealClock();
  int64_t last = clock->nowMicros();
  EXPECT_GE(last, 0);
  EXPECT_LT(last, 1'000'000);
  for (int i = 0; i < 1000; ++i) {
    int64_t now = clock->nowMicros();
    EXPECT_GE(now, last);
    last = now;
  }
}

// The wait is rounded up to whole milliseconds, so it never ends before its
// deadline, however close the deadline is.
TEST(RealClock, WaitNeverEndsBeforeTheDeadline) {
  auto clock = makeRealClock();
  for (int64_t ahead : {1, 10, 999, 1000, 1001, 1500, 2999}) {
    int64_t deadline = clock->nowMicros() + ahead;
    clock->waitUntil(deadline, {});
    EXPECT_GE(clock->nowMicros(), deadline) << ahead << " us ahead";
  }
}

TEST(RealClock, WaitEndsWhenADescriptorIsReady) {
  auto clock = makeRealClock();
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "x", 1), 1);
  pollfd ready[] = {{fds[0], POLLIN, 0}};
  int64_t farAway = clock->nowMicros() + 3'600'000'000;  // an hour: the test would time out
  clock->waitUntil(farAway, ready);
  EXPECT_TRUE(ready[0].revents & POLLIN);
  EXPECT_LT(clock->nowMicros(), farAway);
  close(fds[0]);
  close(fds[1]);
}

TEST(RealClock, PassedDeadlineDoesNotWait) {
  auto clock = makeRealClock();
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pollfd idle[] = {{fds[0], POLLIN, 0}};
  clock->waitUntil(clock->nowMicros() - 5'000'000, idle);
  EXPECT_EQ(idle[0].revents, 0);
  close(fds[0]);
  close(fds[1]);
}

std::time_t secondsOf(const DateTime& t) {
  std::tm local{};
  local.tm_year = t.year - 1900;
  local.tm_mon = t.month - 1;
  local.tm_mday = t.day;
  local.tm_hour = t.hour;
  local.tm_min = t.minute;
  local.tm_sec = t.second;
  local.tm_isdst = -1;
  return std::mktime(&local);
}

TEST(RealClock, LocalTimeIsTheHostsLocalTime) {
  auto clock = makeRealClock();
  std::time_t before = std::time(nullptr);
  DateTime now = clock->localTime();
  std::time_t after = std::time(nullptr);
  std::time_t shown = secondsOf(now);
  EXPECT_GE(shown, before);
  EXPECT_LE(shown, after);
  std::tm local;
  localtime_r(&shown, &local);
  EXPECT_EQ(now.weekday, local.tm_wday);
  EXPECT_GE(now.hundredths, 0);
  EXPECT_LE(now.hundredths, 99);
}

// The calendar kept for a second is the host's at every moment asked for:
// within one second, in the next, back in one half a year earlier (the other
// side of a change to summer time, where the host has one), across a year's
// end.
TEST(LocalTime, AgreesWithTheHostsCalendarAtEveryMoment) {
  constexpr time_t halfAYear = 182 * 24 * 3600;
  constexpr time_t lastOf2024 = 1735689599;  // 2024-12-31 23:59:59 UTC
  const time_t now = std::time(nullptr);
  const timespec moments[] = {
      {now, 0},
      {now, 999'999'999},
      {now, 500'000'000},
      {now + 1, 10'000'000},
      {now - halfAYear, 0},
      {now - halfAYear, 9'999'999},
      {now, 123'456'789},
      {lastOf2024, 990'000'000},
      {lastOf2024 + 1, 0},
  };
  LocalTime local;
  for (const timespec& moment : moments) {
    DateTime got = local.at(moment);
    std::tm expected;
    localtime_r(&moment.tv_sec, &expected);
    SCOPED_TRACE(testing::Message() << moment.tv_sec << " s " << moment.tv_nsec << " ns");
    EXPECT_EQ(got.year, expected.tm_year + 1900);
    EXPECT_EQ(got.month, expected.tm_mon + 1);
    EXPECT_EQ(got.day, expected.tm_mday);
    EXPECT_EQ(got.weekday, expected.tm_wday);
    EXPECT_EQ(got.hour, expected.tm_hour);
    EXPECT_EQ(got.minute, expected.tm_min);
    EXPECT_EQ(got.second, expected.tm_sec);
    EXPECT_EQ(got.hundredths, int(moment.tv_nsec / 10'000'000));
  }
}

}  // namespace
}  // namespace pc::host
