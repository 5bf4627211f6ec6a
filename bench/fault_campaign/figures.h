// What the campaign counts: per part, the faults found in the files and
// how the doors ended.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "bench/fault_campaign/records.h"
#include "bench/fault_campaign/switchboard.h"

namespace campaign {

// How the doors of one part ended: exit statuses, hangs, and doors whose
// caller never saw a screen it waited for.
struct ExitTally {
  std::map<int, long> statuses;
  long hangs = 0;
  long stuck = 0;
  void count(const VisitResult& r);
  ExitTally& operator+=(const ExitTally& o);
  std::string text() const;  // "0 x49, 1 x1, hang x0"
};

struct FinishFigures {
  long trials = 0, visits = 0;
  long faultyScores = 0, faultyLog = 0;  // trials whose file had a fault
  RecordCount scores, log;
  ExitTally exits;
};

struct KillFigures {
  long kills = 0;
  // Where the kill landed, as the files show it.
  long before = 0, within = 0, after = 0;
  long inARewrite = 0;  // left a temporary file at once

  long tornScores = 0, tornLog = 0, tornBulletins = 0;
  long scoreWithoutLog = 0;
  long killsWithStrays = 0, strayFiles = 0;  // left after the next save
  long lostAfterNextSave = 0;                // players missing once the next caller saved
  long disagreeLater = 0;  // a score without its play-log record (or the reverse) by then
  double calmMs = 0;       // key to next screen, the median of calm runs
  double windowMs = 0;     // kill moments were spread over this
  ExitTally killed, next;
};

struct DropPoint {
  std::string name;
  long drops = 0;
  long roundsLost = 0;
  long exitedBeforeDrop = 0;
  std::vector<double> secondsToExit;
  ExitTally exits;
};

struct DropFigures {
  std::vector<DropPoint> points;
};

}  // namespace campaign
