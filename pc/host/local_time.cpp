// Local time, its calendar kept for the second.
#include "pc/host/local_time.h"

namespace pc::host {
namespace {

constexpr long nanosPerHundredth = 10'000'000;
constexpr int tmYearBase = 1900;

}  // namespace

DateTime LocalTime::at(const timespec& moment) {
  if (!known_ || moment.tv_sec != second_) {
    localtime_r(&moment.tv_sec, &local_);
    second_ = moment.tv_sec;
    known_ = true;
  }
  return {.year = local_.tm_year + tmYearBase,
          .month = local_.tm_mon + 1,
          .day = local_.tm_mday,
          .weekday = local_.tm_wday,
          .hour = local_.tm_hour,
          .minute = local_.tm_min,
          .second = local_.tm_sec,
          .hundredths = int(moment.tv_nsec / nanosPerHundredth)};
}

}  // namespace pc::host
