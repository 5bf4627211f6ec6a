// The real clock: microseconds of CLOCK_MONOTONIC since the clock was made,
// the wall clock as local time, and waits in poll().
#include "pc/host/real_clock.h"

#include <time.h>

#include <climits>

#include "pc/host/local_time.h"

namespace pc::host {
namespace {

int64_t microsOf(const timespec& t) {
  return int64_t(t.tv_sec) * 1'000'000 + t.tv_nsec / 1000;
}

int64_t monotonicMicros() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return microsOf(now);
}

// Whole milliseconds until the deadline, rounded up so that a wait never
// ends just before it and spins; 0 once it has passed.
int pollTimeoutMs(int64_t microsLeft) {
  if (microsLeft <= 0) return 0;
  int64_t ms = (microsLeft + 999) / 1000;
  return ms > INT_MAX ? INT_MAX : int(ms);
}

class RealClock final : public Clock {
 public:
  int64_t nowMicros() override { return monotonicMicros() - start_; }

  DateTime localTime() override {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return local_.at(now);
  }

  // A signal ends the wait early (EINTR); the caller looks again.
  void waitUntil(int64_t deadlineMicros, std::span<pollfd> fds) override {
    poll(fds.data(), fds.size(), pollTimeoutMs(deadlineMicros - nowMicros()));
  }

  bool simulated() const override { return false; }

 private:
  int64_t start_ = monotonicMicros();
  LocalTime local_;
};

}  // namespace

std::unique_ptr<Clock> makeRealClock() {
  return std::make_unique<RealClock>();
}

}  // namespace pc::host
