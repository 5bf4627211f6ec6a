// The campaign's one summary table.
#pragma once

#include <string>

#include "bench/fault_campaign/figures.h"

namespace campaign {

struct Settings {
  std::string program;
  int nodes = 50, trials = 100, kills = 1000, drops = 200;
  size_t jobs = 300;
  unsigned seed = 1;
  int boundSeconds = 30;
  std::string scratch = "/tmp";
  bool trace = false;
};

void printSummary(const Settings& s, const FinishFigures& finish, const KillFigures& saveKills,
                  const KillFigures& dayKills, const DropFigures& drops, double seconds);

}  // namespace campaign
