// Doors killed at each system call of the save in turn: strace stops the
// door with SIGKILL as it enters the n-th call of one kind, so a kill lands
// after every call of the save before it. The calls of a save are found by
// tracing a calm one; only the calls that come in the same order in two
// calm saves are aimed at.
#pragma once

#include <string>
#include <vector>

#include "bench/fault_campaign/kill_trials.h"

namespace campaign {

// One call of the save: its kind, which of that kind it is in the visit,
// and the line strace showed for it.
struct SaveCall {
  std::string name;
  int ordinal = 0;
  std::string shown;
};

// The calls of a calm save, from the lock of the score file to the sync of
// the last bulletin's directory and its close; empty when strace cannot
// trace the door.
std::vector<SaveCall> traceSaveCalls(const std::string& program, size_t maxDoors, Bounds bounds,
                                     const fs::path& root, const GameFiles& game);

// `rounds` kills at every call, each followed by the next caller's visit.
void planCallKills(Switchboard& sb, const fs::path& root, const GameFiles& game,
                   const std::vector<SaveCall>& calls, int rounds, KillFigures& figures);

}  // namespace campaign
