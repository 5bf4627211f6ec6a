#include "bench/fault_campaign/kept_trials.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <system_error>

#include "bench/fault_campaign/visit_script.h"

namespace campaign {

namespace {

constexpr const char* callerName = "KEPT CALLER";
constexpr int callerRight = 12;
constexpr const char* winnerFile = "qvx.lms";
constexpr const char* doorLog = "qvx.log";  // the door's log in its directory, QVX_LOG unset
constexpr const char* shareDir = "share";   // where a linked file really is

// What a board of one kind must show once its caller has gone.
struct Expected {
  std::string copyOf;   // the file whose copy must be kept; none when empty
  std::string asFound;  // the bytes of that copy
  std::string said;     // what the door's log must hold, behind "stderr "
  std::vector<Score> scores;
  std::vector<LogEntry> log;
  int exitStatus = 0;
  std::function<bool(const Board&)> kept;  // for a file that is not copied
};

const Score ann{"ANN", "10/01/25", 5000, 41};
const Score bob{"BOB", "10/02/25", 3000, 61};

Score callerAfter() {
  return {callerName, todayText(), roundPoints(callerRight), int16_t(nextAfter(1))};
}
LogEntry placeholder() {
  return {"NONE", "99/99/99", 1};
}
LogEntry callerLogged() {
  return {callerName, todayText(), 1};
}
std::string oldLog() {
  return encode(placeholder()) + encode(LogEntry{"ANN", "10/01/25", 2});
}

std::string linkHeld(const Board& b, const std::string& name) {
  std::error_code error;
  return fs::read_symlink(b.dir() / name, error).string();
}

// The players and visits of a board whose damaged file the door copes with.
Expected playedThrough() {
  Expected e;
  e.scores = {ann, bob, callerAfter()};
  e.log = {placeholder(), callerLogged()};
  return e;
}

// A score file the door must keep before its save; the sound players and
// the caller are what the save leaves.
Expected keptScores(Board& b, const std::string& file) {
  b.write(scoreFile, file);
  b.write(playLog, oldLog());
  Expected e = playedThrough();
  e.copyOf = scoreFile;
  e.asFound = file;
  e.said = "quizdoor: kept qvx.scr as found in qvx.scr.bad-";
  return e;
}

// A play log the door must keep before it starts the day afresh or cuts it.
Expected keptLog(Board& b, const std::string& log, std::vector<LogEntry> after) {
  b.write(scoreFile, encode(ann) + encode(bob));
  b.write(playLog, log);
  Expected e = playedThrough();
  e.copyOf = playLog;
  e.asFound = log;
  e.said = "quizdoor: kept qvx.usr as found in qvx.usr.bad-";
  e.log = std::move(after);
  return e;
}

Expected scoreCut(Board& b) {
  const std::string carl = encode(Score{"CARL", "10/03/25", 10, 1});
  return keptScores(b, encode(ann) + encode(bob) + carl.substr(0, 23));
}
Expected scoreDate(Board& b) {
  return keptScores(b, encode(ann) + encode(Score{"ZAP", "xx/xx/xx", 90000, 21}) + encode(bob));
}
Expected scorePosition(Board& b) {
  return keptScores(b, encode(ann) + encode(Score{"ZAP", "10/03/25", 90000, 13}) + encode(bob));
}
Expected scoreTail(Board& b) {
  return keptScores(b, encode(ann) + encode(bob) + "\r\n\x1A");
}
Expected scoreControlBytes(Board& b) {
  return keptScores(b, encode(ann) + encode(Score{"B\aOB", bob.date, bob.total, bob.nextQuestion}));
}
Expected logDate(Board& b) {
  return keptLog(b, oldLog() + encode(LogEntry{"ZAP", "\xFF\xFF", 2}),
                 {placeholder(), callerLogged()});
}
Expected logCut(Board& b) {
  const LogEntry early{"EARLY BIRD", todayText(), 1};
  return keptLog(b, encode(placeholder()) + encode(early) + encode(early).substr(0, 20),
                 {placeholder(), early, callerLogged()});
}
Expected logTail(Board& b) {
  return keptLog(b, oldLog() + "\x1A", {placeholder(), callerLogged()});
}

Expected winnerDamaged(Board& b) {
  const std::string lms = encode(Score{"MARY SMITH", "30.11.25", 4321, 1}) + "\r\n";
  b.write(scoreFile, encode(ann) + encode(bob));
  b.write(playLog, oldLog());
  b.write(winnerFile, lms);
  Expected e = playedThrough();
  e.said = "quizdoor: qvx.lms is damaged (";
  e.kept = [lms](const Board& board) { return board.read(winnerFile) == lms; };
  return e;
}

Expected scoreLinked(Board& b) {
  fs::create_directories(b.dir() / shareDir);
  b.write(std::string(shareDir) + "/scores", encode(ann) + encode(bob));
  fs::create_symlink(std::string(shareDir) + "/scores", b.dir() / scoreFile);
  b.write(playLog, oldLog());
  Expected e = playedThrough();
  e.kept = [](const Board& board) {
    return linkHeld(board, scoreFile) == std::string(shareDir) + "/scores";
  };
  return e;
}

Expected scoreLinkedToNothing(Board& b) {
  fs::create_directories(b.dir() / shareDir);  // a share's mount point, not mounted
  fs::create_symlink(std::string(shareDir) + "/scores", b.dir() / scoreFile);
  b.write(playLog, oldLog());
  Expected e;
  e.said = "quizdoor: cannot read qvx.scr: a link to share/scores, which is not there";
  e.log = {placeholder()};
  e.exitStatus = 1;
  e.kept = [](const Board& board) {
    return linkHeld(board, scoreFile) == std::string(shareDir) + "/scores" &&
           fs::is_empty(board.dir() / shareDir);
  };
  return e;
}

Expected logLinked(Board& b) {
  fs::create_directories(b.dir() / shareDir);
  b.write(std::string(shareDir) + "/log", oldLog());
  fs::create_symlink(std::string(shareDir) + "/log", b.dir() / playLog);
  b.write(scoreFile, encode(ann) + encode(bob));
  Expected e = playedThrough();
  e.kept = [](const Board& board) {
    return linkHeld(board, playLog) == std::string(shareDir) + "/log";
  };
  return e;
}

struct Kind {
  const char* name;
  Expected (*setUp)(Board&);
};
constexpr Kind kinds[] = {
    {"qvx.scr cut mid-record", scoreCut},
    {"qvx.scr garbage date", scoreDate},
    {"qvx.scr garbage position", scorePosition},
    {"qvx.scr stray tail bytes", scoreTail},
    {"qvx.scr control bytes", scoreControlBytes},
    {"qvx.usr garbage date", logDate},
    {"qvx.usr cut mid-record", logCut},
    {"qvx.usr stray tail bytes", logTail},
    {"qvx.lms damaged", winnerDamaged},
    {"qvx.scr a link", scoreLinked},
    {"qvx.scr a dangling link", scoreLinkedToNothing},
    {"qvx.usr a link", logLinked},
};

// The copies of a file the board holds: "<file>.bad-...".
std::vector<std::string> copiesOf(const Board& b, const std::string& file) {
  std::vector<std::string> copies;
  for (const auto& entry : fs::directory_iterator(b.dir())) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(file + ".bad-")) copies.push_back(name);
  }
  return copies;
}

void judge(const Board& b, const Expected& e, const VisitResult& r, KeptKind& k) {
  ++k.trials;
  k.exits.count(r);
  std::vector<std::string> copies;
  for (const char* file : {scoreFile, playLog}) {
    for (const std::string& c : copiesOf(b, file)) copies.push_back(c);
  }
  const bool copied = !e.copyOf.empty();
  if (copies.size() != (copied ? 1u : 0u)) ++k.copiesAmiss;
  if (copied
          ? copies.size() == 1 && copies[0].starts_with(e.copyOf) && b.read(copies[0]) == e.asFound
          : e.kept(b)) {
    ++k.kept;
  }
  const std::string log = b.read(doorLog);
  if (e.said.empty() ? log.find("stderr ") == std::string::npos
                     : log.find("stderr " + e.said) != std::string::npos) {
    ++k.reported;
  }
  const bool scores = e.scores.empty() || !compareScores(b.read(scoreFile), e.scores).any();
  if (scores && !compareLog(b.read(playLog), e.log).any() && r.exitStatus == e.exitStatus) {
    ++k.sound;
  }
}

}  // namespace

void planKeptTrials(Switchboard& sb, const fs::path& root, const GameFiles& game, int trials,
                    KeptFigures& f) {
  f.kinds.clear();
  for (const Kind& kind : kinds) {
    f.kinds.emplace_back();
    f.kinds.back().name = kind.name;
  }
  for (int n = 0; n < trials; ++n) {
    for (size_t which = 0; which < std::size(kinds); ++which) {
      auto board = std::make_shared<Board>(
          root, game, "kept" + std::to_string(which) + "-" + std::to_string(n));
      const Expected e = kinds[which].setUp(*board);
      Script s = enterFirstRound();
      if (e.exitStatus == 0) {
        add(s, playRound(1, callerRight));
        add(s, leaveAfterRound());
      } else {
        s.push_back(expect(closingText));
      }
      VisitPlan p{board->dir(), board->addNode(1, callerName), s, nullptr};
      p.done = [board, e, which, &f](const VisitResult& r) { judge(*board, e, r, f.kinds[which]); };
      sb.add(std::move(p));
    }
  }
}

void printKeptRows(const KeptFigures& f) {
  if (f.kinds.empty() || f.kinds[0].trials == 0) return;
  std::printf("\nA sysop's files, damaged or linked in (one caller a board plays a round)\n");
  std::printf("  %-26s %6s %6s %9s %6s %12s  %s\n", "file", "trials", "kept", "reported", "sound",
              "copies amiss", "exit statuses");
  for (const KeptKind& k : f.kinds) {
    std::printf("  %-26s %6ld %6ld %9ld %6ld %12ld  %s\n", k.name.c_str(), k.trials, k.kept,
                k.reported, k.sound, k.copiesAmiss, k.exits.text().c_str());
  }
  std::printf(
      "  (kept: the file as found in its one copy, qvx.lms as it was, a link still the same link\n"
      "   and its share untouched when it leads nowhere; reported: the door's log says so, and\n"
      "   says nothing for a link that leads to a sound file; sound: the score file and play log\n"
      "   hold exactly the players and visits due, and the door's exit status is the one due;\n"
      "   copies amiss: no copy where one was due, more than one, or one where none was)\n");
}

}  // namespace campaign
