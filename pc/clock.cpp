// The simulated clock: time stands still until the machine waits, and then
// jumps straight to the deadline. The calendar is counted in UTC from the
// start so that no daylight saving change of the host shifts it.
#include "pc/clock.h"

#include <ctime>

namespace pc {
namespace {

constexpr int64_t microsPerSecond = 1'000'000;
constexpr int64_t microsPerHundredth = 10'000;

class SimulatedClock : public Clock {
 public:
  explicit SimulatedClock(const DateTime& start)
      : start_(startSeconds(start)), startMicros_(start.hundredths * microsPerHundredth) {}

  int64_t nowMicros() override { return now_; }

  DateTime localTime() override {
    int64_t sinceStart = startMicros_ + now_;
    time_t seconds = start_ + time_t(sinceStart / microsPerSecond);
    tm fields{};
    gmtime_r(&seconds, &fields);
    DateTime t;
    t.year = fields.tm_year + 1900;
    t.month = fields.tm_mon + 1;
    t.day = fields.tm_mday;
    t.weekday = fields.tm_wday;
    t.hour = fields.tm_hour;
    t.minute = fields.tm_min;
    t.second = fields.tm_sec;
    t.hundredths = int(sinceStart % microsPerSecond / microsPerHundredth);
    return t;
  }

  void waitUntil(int64_t deadlineMicros, std::span<pollfd>) override {
    if (deadlineMicros > now_) now_ = deadlineMicros;
  }

  bool simulated() const override { return true; }

 private:
  static time_t startSeconds(const DateTime& start) {
    tm fields{};
    fields.tm_year = start.year - 1900;
    fields.tm_mon = start.month - 1;
    fields.tm_mday = start.day;
    fields.tm_hour = start.hour;
    fields.tm_min = start.minute;
    fields.tm_sec = start.second;
    return timegm(&fields);
  }

  time_t start_;
  int64_t startMicros_;
  int64_t now_ = 0;
};

}  // namespace

std::unique_ptr<Clock> makeSimulatedClock(const DateTime& start) {
  return std::make_unique<SimulatedClock>(start);
}

}  // namespace pc
