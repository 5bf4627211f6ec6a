// Doors told to end (SIGTERM) in the save while another node holds the play
// log's lock, or both locks: the door must write both files or neither, and
// say "nothing written" only when it wrote nothing.
#pragma once

#include "bench/fault_campaign/board.h"
#include "bench/fault_campaign/figures.h"
#include "bench/fault_campaign/switchboard.h"

namespace campaign {

struct LockFigures {
  long trials = 0;
  long saidNothing = 0;   // standard error (the door's log) said "nothing written"
  long falseNothing = 0;  // ... and a file had changed all the same
  long saved = 0;         // both files written
  long halfSaved = 0;     // one of the two files without the other
  ExitTally exits;
};

void planLockTrials(Switchboard& sb, const fs::path& root, const GameFiles& game, int trials,
                    LockFigures& figures);

}  // namespace campaign
