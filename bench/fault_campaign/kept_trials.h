// A sysop's files found damaged or linked in from elsewhere: one caller a
// board plays a round on a board with one such file; then every damaged
// file must be kept as found (or, for the one the door only reads, left as
// it is), said in the door's log, and the saved files whole; a linked file
// must stay linked and be written where it is.
#pragma once

#include <string>
#include <vector>

#include "bench/fault_campaign/board.h"
#include "bench/fault_campaign/figures.h"
#include "bench/fault_campaign/switchboard.h"

namespace campaign {

struct KeptKind {
  std::string name;
  long trials = 0;
  long kept = 0;         // the file as found in its copy, or the link or read-only file as it was
  long reported = 0;     // the door's log holds what it did with the file
  long sound = 0;        // the score file and play log the visit left are what they should be
  long copiesAmiss = 0;  // no copy where one was due, more than one, or one where none was
  ExitTally exits;
};

struct KeptFigures {
  std::vector<KeptKind> kinds;
};

// `trials` boards of each kind.
void planKeptTrials(Switchboard& sb, const fs::path& root, const GameFiles& game, int trials,
                    KeptFigures& figures);
void printKeptRows(const KeptFigures& figures);

}  // namespace campaign
