// The campaign's one summary table.
#pragma once

#include <string>

#include "bench/fault_campaign/figures.h"
#include "bench/fault_campaign/lock_trials.h"

namespace campaign {

struct Settings {
  std::string program;
  long nodes = 50, trials = 100, kills = 1000, drops = 200;
  long callRounds = 5;  // kills at each system call of the save, so many times each
  long locks = 30;      // doors told to end while another node holds the locks
  long jobs = 300;      // doors at once
  long seed = 1;
  long boundSeconds = 30;
  long trace = 0;
  long kept = 3;   // boards of each kind of damaged or linked-in file
  long crowd = 0;  // trials of ten doors saving at once on boards of 1,000 and 100,000 players
  std::string scratch = "/tmp";
};

struct KillParts {
  const KillFigures& save;   // at random moments of the save
  const KillFigures& calls;  // at each system call of the save
  const KillFigures& day;    // at random moments of the start of a day
  long saveCalls;            // the calls of one save aimed at
};

void printSummary(const Settings& s, const FinishFigures& finish, const KillParts& kills,
                  const LockFigures& locks, const DropFigures& drops, double seconds);

}  // namespace campaign
