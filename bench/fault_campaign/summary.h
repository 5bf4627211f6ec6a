// The campaign's one summary table.
#pragma once

#include <string>

#include "bench/fault_campaign/figures.h"

namespace campaign {

struct Settings {
  std::string program;
  long nodes = 50, trials = 100, kills = 1000, drops = 200;
  long jobs = 300;  // doors at once
  long seed = 1;
  long boundSeconds = 30;
  long trace = 0;
  long kept = 3;  // boards of each kind of damaged or linked-in file
  std::string scratch = "/tmp";
};

void printSummary(const Settings& s, const FinishFigures& finish, const KillFigures& saveKills,
                  const KillFigures& dayKills, const DropFigures& drops, double seconds);

}  // namespace campaign
