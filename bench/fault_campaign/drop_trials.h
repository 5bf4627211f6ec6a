// Carrier drops: the caller hangs up at each prompt of a visit and while
// screens go out; the door must leave soon after, having saved every round
// that was completed.
#pragma once

#include <random>

#include "bench/fault_campaign/board.h"
#include "bench/fault_campaign/figures.h"
#include "bench/fault_campaign/switchboard.h"

namespace campaign {

// The places of a visit where the line drops, in visit order.
DropFigures dropPoints();

// `drops` hang-ups spread over the points in turn, each on a board of its own.
void planDrops(Switchboard& sb, const fs::path& root, const GameFiles& game, int drops,
               std::mt19937& random, DropFigures& figures);

}  // namespace campaign
