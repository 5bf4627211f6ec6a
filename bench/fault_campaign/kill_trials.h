// Doors killed outright (SIGKILL) at random moments of the save at the end
// of play, and of the play log's start of a new day. After each kill the
// files must be whole; after the next caller's save nothing may be left
// beside them.
#pragma once

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/fault_campaign/board.h"
#include "bench/fault_campaign/figures.h"
#include "bench/fault_campaign/records.h"
#include "bench/fault_campaign/switchboard.h"

namespace campaign {

enum class KillMoment { save, dayStart };

constexpr int killedRight = 14;  // the killed caller's right answers
constexpr const char* killedName = "KILLED CALLER";

// One board: its files before the kill, and what a whole save makes of them.
struct KillBoard {
  std::unique_ptr<Board> board;
  KillMoment moment;
  std::vector<Score> players, withKilled;
  std::string oldScores, oldLog;
  LogEntry killedVisit;
  Score killedScore;
  bool recordsAgree() const;
};

// A board of 400 players whose caller is about to be killed at `moment`.
std::shared_ptr<KillBoard> makeBoard(const fs::path& root, const GameFiles& game,
                                     const std::string& kind, int number, KillMoment moment);
// The files as the kill left them, counted into the figures.
void judgeKill(KillBoard& b, KillFigures& f);
// The next caller's whole visit on the board, and what it left.
void planNextVisit(Switchboard& sb, std::shared_ptr<KillBoard> b, KillFigures& f);

struct KillPlan {
  KillMoment moment;
  int kills;
  double windowMs;  // kills land at random within this long after the door touches a file
};

// How long, from the door's first touch of a file after the key to the
// next screen, the rewrite takes on a board of the same make when nobody is
// killed: the median of `runs` visits.
double measureWindowMs(const std::string& program, size_t maxDoors, Bounds bounds,
                       const fs::path& root, const GameFiles& game, KillMoment moment, int runs);

void planKills(Switchboard& sb, const fs::path& root, const GameFiles& game, const KillPlan& plan,
               std::mt19937& random, KillFigures& figures);

}  // namespace campaign
