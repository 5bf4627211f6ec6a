// The host's local date and time at a moment of the real-time clock. DOS
// asks for the time many times a second (the door's clock checks and status
// line), and the calendar of a second (localtime_r) costs far more than the
// rest of the call: it is worked out once a second.
#pragma once

#include <time.h>

#include "pc/clock.h"

namespace pc::host {

class LocalTime {
 public:
  DateTime at(const timespec& moment);

 private:
  bool known_ = false;
  time_t second_ = 0;  // the second local_ is the calendar of
  tm local_{};
};

}  // namespace pc::host
