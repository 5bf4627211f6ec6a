// Ten doors finishing together on a big score file: ten callers play a
// round on a board of 1,000 (then 100,000) players and type the key that
// saves at the same moment; beside them one caller alone on a board of the
// same size. A save is timed from outside, as the caller sees it: from the
// key that ends the round to the next screen (the top-scores question the
// door asks once qvx.scr, the bulletins and qvx.usr are written). Then no
// player and no visit may be lost, doubled or torn.
#pragma once

#include <vector>

#include "bench/fault_campaign/board.h"
#include "bench/fault_campaign/figures.h"
#include "bench/fault_campaign/switchboard.h"

namespace campaign {

struct CrowdSize {
  long players = 0;  // on the board before the callers come
  long trials = 0;
  std::vector<double> aloneMs;  // one door alone: key to next screen
  std::vector<double> lastMs;   // ten together: first key to the last door's next screen
  std::vector<double> eachMs;   // ten together: each door's key to its next screen
  RecordCount scores, log;
  long faulty = 0;  // boards whose files had a fault
  ExitTally exits;
};

struct CrowdFigures {
  std::vector<CrowdSize> sizes;
};

// `trials` of each size, each stage on a switchboard of its own so that
// nothing else runs while it is timed.
void runCrowdTrials(const std::string& program, const Bounds& bounds, const fs::path& root,
                    const GameFiles& game, int trials, CrowdFigures& figures);
void printCrowdRows(const CrowdFigures& figures);

}  // namespace campaign
