// The machine's sense of time: a monotonic count for the timer and a wall
// clock for DOS date and time. The real clock follows the host; the simulated
// one stands still until the machine waits, then jumps to what it waits for.
#pragma once

#include <poll.h>

#include <cstdint>
#include <memory>
#include <span>

namespace pc {

struct DateTime {
  int year = 1993;  // full year, e.g. 2026
  int month = 1;    // 1-12
  int day = 1;      // 1-31
  int weekday = 5;  // 0 = Sunday
  int hour = 0;
  int minute = 0;
  int second = 0;
  int hundredths = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Microseconds since the clock was made; never goes back.
  virtual int64_t nowMicros() = 0;
  // Local date and time, for DOS functions 2Ah and 2Ch.
  virtual DateTime localTime() = 0;
  // Block until the deadline passes or one of the descriptors is ready.
  // The simulated clock does not block: it moves its time to the deadline.
  virtual void waitUntil(int64_t deadlineMicros, std::span<pollfd> fds) = 0;
  virtual bool simulated() const = 0;
};

// A clock that starts at the given local time and moves only when waited on.
std::unique_ptr<Clock> makeSimulatedClock(const DateTime& start);

}  // namespace pc
