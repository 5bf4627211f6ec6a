#include "bench/fault_campaign/kill_trials.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "bench/fault_campaign/visit_script.h"

namespace campaign {

namespace {

// A score file big enough that its save and the bulletins take a while.
constexpr int boardPlayers = 400;
// Visits of an earlier day that the start of today cuts away.
constexpr int oldLogRecords = 400;
constexpr int nextRight = 20;
constexpr const char* nextName = "NEXT CALLER";
const std::string oldBulletin = "Old bulletin\r\n";
constexpr int staggerMs = 3000;

// The visit up to the key that starts the rewrite: the door is watched
// from just before the key, and killed `delay` after it first touches a
// file (with no delay, the touch is only noted). The caller stays a while at
// the title first, so that the doors of a batch do not all rewrite at once.
Script toTheRewrite(KillMoment moment, std::chrono::milliseconds stay,
                    std::optional<std::chrono::microseconds> delay) {
  Script s = {expect(titlePrompt), wait(stay)};
  if (moment == KillMoment::save) {
    add(s, {send("n"), expect(menuPrompt), send("1")});
    add(s, playRound(1, killedRight));
    s.push_back(expect(furtherPrompt));
  }
  s.push_back(delay ? killAfterTouch(*delay) : watchFiles());
  add(s, {send("n"), touched()});
  return s;
}

Script wholeVisit(int right) {
  Script s = enterFirstRound();
  add(s, playRound(1, right));
  add(s, leaveAfterRound());
  return s;
}

bool clean(const RecordCount& c) {
  return !c.any();
}

}  // namespace

// The killed caller's round is in both files or in neither: the score with
// the round played, and the play-log record of the visit, once.
bool KillBoard::recordsAgree() const {
  const std::vector<Score> scores = decodeScores(board->read(scoreFile));
  const std::vector<LogEntry> log = decodeLog(board->read(playLog));
  const bool scored = std::count(scores.begin(), scores.end(), killedScore) == 1;
  const long logged = std::count(log.begin(), log.end(), killedVisit);
  return scored ? logged == 1 : logged == 0;
}

std::shared_ptr<KillBoard> makeBoard(const fs::path& root, const GameFiles& game,
                                     const std::string& kind, int number, KillMoment moment) {
  auto b = std::make_shared<KillBoard>();
  const char* when = moment == KillMoment::save ? "-save" : "-day";
  b->board = std::make_unique<Board>(root, game, kind + when + std::to_string(number));
  b->moment = moment;
  const std::string today = todayText();
  for (int k = 0; k < boardPlayers; ++k) {
    char name[26];
    std::snprintf(name, sizeof name, "PLAYER %04d", k + 1);
    b->players.push_back(
        {name, "10/15/25", 10 * (boardPlayers - k) + 5, int16_t(1 + roundQuestions * (k % 14))});
  }
  b->withKilled = b->players;
  b->withKilled.push_back({killedName, today, roundPoints(killedRight), 21});
  b->oldScores = scoreFileOf(b->players);
  if (moment == KillMoment::save) {
    b->oldLog = encode(LogEntry{"NONE", "99/99/99", 1}) + encode(LogEntry{"EARLY BIRD", today, 1});
  } else {
    b->oldLog = encode(LogEntry{"NONE", "99/99/99", 1});
    for (int k = 0; k < oldLogRecords; ++k)
      b->oldLog += encode(LogEntry{"OLD VISIT", "11/11/25", 1});
  }
  b->killedVisit = {killedName, today, 1};
  b->killedScore = b->withKilled.back();
  b->board->write(scoreFile, b->oldScores);
  b->board->write(playLog, b->oldLog);
  b->board->write(plainBulletin, oldBulletin);
  b->board->write(ansiBulletin, oldBulletin);
  return b;
}

// The files as the kill left them.
void judgeKill(KillBoard& b, KillFigures& f) {
  const std::string scores = b.board->read(scoreFile);
  const std::string log = b.board->read(playLog);
  bool oldScores = scores == b.oldScores;
  bool newScores = !oldScores && clean(compareScores(scores, b.withKilled));
  bool oldLog = log == b.oldLog;
  bool newLog = b.moment == KillMoment::save ? log == b.oldLog + encode(b.killedVisit)
                                             : log == encode(LogEntry{"NONE", "99/99/99", 1});
  if (!b.board->strayFiles().empty()) ++f.inARewrite;
  if (!oldScores && !newScores) ++f.tornScores;
  if (!oldLog && !newLog) ++f.tornLog;
  for (const char* name : {plainBulletin, ansiBulletin}) {
    if (!wholeBulletin(b.board->read(name), oldBulletin, listedScores)) ++f.tornBulletins;
  }
  if (newScores && b.moment == KillMoment::save && !newLog) ++f.scoreWithoutLog;
  bool untouched = oldScores && oldLog;
  bool done = b.moment == KillMoment::save ? newScores && newLog : newLog;
  if (untouched) {
    ++f.before;
  } else if (done) {
    ++f.after;
  } else {
    ++f.within;
  }
}

// The next caller's save, and what it left in the directory.
void planNextVisit(Switchboard& sb, std::shared_ptr<KillBoard> b, KillFigures& f) {
  std::vector<Score> expected = b->players;
  if (clean(compareScores(b->board->read(scoreFile), b->withKilled))) expected = b->withKilled;
  expected.push_back({nextName, todayText(), roundPoints(nextRight), 21});
  VisitPlan p{b->board->dir(), b->board->addNode(2, nextName), wholeVisit(nextRight), nullptr};
  p.done = [b, expected, &f](const VisitResult& r) {
    f.next.count(r);
    auto stray = b->board->strayFiles();
    if (!stray.empty()) ++f.killsWithStrays;
    f.strayFiles += long(stray.size());
    f.lostAfterNextSave += compareScores(b->board->read(scoreFile), expected).lost;
    if (b->moment == KillMoment::save && !b->recordsAgree()) ++f.disagreeLater;
    b->board.reset();
  };
  sb.add(std::move(p));
}

double measureWindowMs(const std::string& program, size_t maxDoors, Bounds bounds,
                       const fs::path& root, const GameFiles& game, KillMoment moment, int runs) {
  Switchboard sb(program, maxDoors, bounds);
  std::vector<double> windows;
  for (int n = 0; n < runs; ++n) {
    auto b = makeBoard(root, game, "calm", n, moment);
    Script s = toTheRewrite(moment, std::chrono::milliseconds(0), std::nullopt);
    s.push_back(expect(moment == KillMoment::save ? topPrompt : menuPrompt));
    size_t screen = s.size() - 1;
    s.push_back(kill());  // measured: the rest of the visit is of no interest
    VisitPlan p{b->board->dir(), b->board->addNode(1, killedName), s, nullptr};
    p.done = [b, screen, &windows](const VisitResult& r) {
      b->board.reset();
      if (r.stepDone.size() <= screen || !r.touchedAt) return;
      std::chrono::duration<double, std::milli> ms = r.stepDone[screen] - *r.touchedAt;
      windows.push_back(ms.count());
    };
    sb.add(std::move(p));
  }
  sb.run();
  if (windows.empty()) return 0;
  std::sort(windows.begin(), windows.end());
  return windows[windows.size() / 2];
}

void planKills(Switchboard& sb, const fs::path& root, const GameFiles& game, const KillPlan& plan,
               std::mt19937& random, KillFigures& f) {
  std::uniform_real_distribution<double> moment(0, plan.windowMs * 1000);
  std::uniform_int_distribution<int> stagger(0, staggerMs);
  for (int n = 0; n < plan.kills; ++n) {
    auto b = makeBoard(root, game, "kill", n, plan.moment);
    Script s = toTheRewrite(plan.moment, std::chrono::milliseconds(stagger(random)),
                            std::chrono::microseconds(long(moment(random))));
    VisitPlan p{b->board->dir(), b->board->addNode(1, killedName), s, nullptr};
    p.done = [b, &sb, &f](const VisitResult& r) {
      f.killed.count(r);
      ++f.kills;
      judgeKill(*b, f);
      planNextVisit(sb, b, f);
    };
    sb.add(std::move(p));
  }
}

}  // namespace campaign
