// Nodes finishing at once: every node of a board plays a round, all of them
// meet at their last prompt and leave together; then no player and no
// visit may be lost, doubled or torn in qvx.scr and qvx.usr.
#pragma once

#include "bench/fault_campaign/board.h"
#include "bench/fault_campaign/figures.h"
#include "bench/fault_campaign/switchboard.h"

namespace campaign {

void planFinishTrials(Switchboard& board, const fs::path& root, const GameFiles& game, int nodes,
                      int trials, FinishFigures& figures);

}  // namespace campaign
