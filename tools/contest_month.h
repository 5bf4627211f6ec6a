// Which month of the contest a close ends, by the local date it runs on.
#pragma once

#include <string>

namespace tools {

struct ContestMonth {
  int year = 0;
  int month = 0;  // 1 to 12
};

// The month whose end lies nearest: run in the first half of a month (the
// cron line's 00:05 on the 1st, or a close run some days late) it is the
// month before; run in the second half (an event on a month's last evening)
// it is the month under way.
ContestMonth monthClosedOn(int year, int month, int day);

// The month the local clock says a close run now ends.
ContestMonth monthClosedNow();

// "qvx-YYYY-MM", the name its archive of the score file starts with.
std::string archiveStem(ContestMonth month);

}  // namespace tools
