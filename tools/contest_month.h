// Which month of the contest a close ends, by the local date it runs on.
#pragma once

#include <string>

namespace tools {

struct ContestMonth {
  int year = 0;
  int month = 0;  // 1 to 12
};

// The calendar month before the day it runs on: the cron line's 00:05 on
// the 1st, or a close run some days late, ends the month just gone. A close
// is run after its month, never on its last evening.
ContestMonth monthClosedOn(int year, int month);

// The month the local clock says a close run now ends.
ContestMonth monthClosedNow();

// "qvx-YYYY-MM", the name its archive of the score file starts with.
std::string archiveStem(ContestMonth month);

}  // namespace tools
