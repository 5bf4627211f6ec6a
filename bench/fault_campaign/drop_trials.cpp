#include "bench/fault_campaign/drop_trials.h"

#include <memory>

#include "bench/fault_campaign/visit_script.h"

namespace campaign {

namespace {

constexpr const char* callerName = "DROPPED CALLER";
constexpr int callerRight = 12;
constexpr int furtherRoundDrop = 5;  // the question of the further round the line drops at

// Where the line drops: the visit up to there, the rounds completed by then
// and how long after the last screen's first bytes the caller may hang up.
struct Point {
  const char* name;
  int roundsDone;
  int latestDropMs;
  Script (*script)();
};

Script titleOnly() {
  return {expect(titlePrompt)};
}
Script duringInstructions() {
  return {expect(titlePrompt), send("y"), expect(instructionsMark)};
}
Script atMenu() {
  return {expect(titlePrompt), send("n"), expect(menuPrompt)};
}

Script inFirstRound() {
  Script s = enterFirstRound();
  add(s, answer(1, furtherRoundDrop - 1, callerRight));
  s.push_back(expect("Answer " + std::to_string(furtherRoundDrop) + ".1"));
  return s;
}

Script round() {
  Script s = enterFirstRound();
  add(s, playRound(1, callerRight));
  return s;
}

Script atFurtherPrompt() {
  Script s = round();
  s.push_back(expect(furtherPrompt));
  return s;
}

Script inFurtherRound() {
  Script s = atFurtherPrompt();
  s.push_back(send("y"));
  int first = nextAfter(1);
  add(s, answer(first, furtherRoundDrop - 1, callerRight));
  s.push_back(expect("Answer " + std::to_string(first + furtherRoundDrop - 1) + ".1"));
  return s;
}

Script atTopPrompt() {
  Script s = atFurtherPrompt();
  s.push_back(send("n"));
  s.push_back(expect(topPrompt));
  return s;
}

Script duringTopScores() {
  Script s = atTopPrompt();
  s.push_back(send("y"));
  s.push_back(expect(topScreenText));
  return s;
}

Script duringClosing() {
  Script s = atTopPrompt();
  s.push_back(send("n"));
  s.push_back(expect(closingText));
  return s;
}

constexpr int animationMs = 3000;  // the GAME OVER animation runs 3.3 s
constexpr int closingPauseMs = 900;

constexpr Point points[] = {
    {"title prompt", 0, 0, titleOnly},
    {"instructions (output)", 0, 50, duringInstructions},
    {"category menu", 0, 0, atMenu},
    {"question, first round", 0, 0, inFirstRound},
    {"GAME OVER (output)", 1, animationMs, round},
    {"further-round prompt", 1, 0, atFurtherPrompt},
    {"question, further round", 1, 0, inFurtherRound},
    {"top-score prompt", 1, 0, atTopPrompt},
    {"top-score screen (output)", 1, 0, duringTopScores},
    {"closing screen (output)", 1, closingPauseMs, duringClosing},
};

// Rounds the score file shows saved for the caller.
int savedRounds(const Board& board) {
  int saved = 0;
  for (const Score& s : decodeScores(board.read(scoreFile))) {
    if (s.name == callerName) saved = roundsSaved(s.nextQuestion);
  }
  return saved;
}

}  // namespace

DropFigures dropPoints() {
  DropFigures f;
  for (const Point& p : points) {
    f.points.emplace_back();
    f.points.back().name = p.name;
  }
  return f;
}

void planDrops(Switchboard& sb, const fs::path& root, const GameFiles& game, int drops,
               std::mt19937& random, DropFigures& f) {
  constexpr size_t count = std::size(points);
  for (int n = 0; n < drops; ++n) {
    size_t which = size_t(n) % count;
    const Point& point = points[which];
    auto board = std::make_shared<Board>(root, game, "drop" + std::to_string(n));
    board->write(playLog, encode(LogEntry{"NONE", "99/99/99", 1}) +
                              encode(LogEntry{"EARLY BIRD", todayText(), 1}));
    Script s = point.script();
    std::uniform_int_distribution<int> late(0, point.latestDropMs);
    s.push_back(wait(std::chrono::milliseconds(late(random))));
    s.push_back(hangUp());
    VisitPlan p{board->dir(), board->addNode(1, callerName), s, nullptr};
    p.done = [board, which, &f](const VisitResult& r) {
      DropPoint& d = f.points[which];
      ++d.drops;
      d.exits.count(r);
      if (r.stuckStep >= 0) return;
      if (!r.droppedAt) {
        ++d.exitedBeforeDrop;
      } else if (!r.hung) {
        d.secondsToExit.push_back(std::chrono::duration<double>(r.exitAt - *r.droppedAt).count());
      }
      int lost = points[which].roundsDone - savedRounds(*board);
      if (lost > 0) d.roundsLost += lost;
    };
    sb.add(std::move(p));
  }
}

}  // namespace campaign
