// The host's clock: the monotonic clock for the timer, local time for DOS.
#pragma once

#include <memory>

#include "pc/clock.h"

namespace pc::host {

std::unique_ptr<Clock> makeRealClock();

}  // namespace pc::host
