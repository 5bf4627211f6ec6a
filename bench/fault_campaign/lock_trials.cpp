#include "bench/fault_campaign/lock_trials.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <vector>

#include "bench/fault_campaign/kill_trials.h"
#include "bench/fault_campaign/visit_script.h"

namespace campaign {

namespace {

constexpr auto intoTheWait = std::chrono::milliseconds(500);
constexpr auto withinTheGrace = std::chrono::seconds(3);
constexpr const char* nothingWritten = "nothing written";

// Another node's locks, taken by the campaign itself.
struct OtherNode {
  std::vector<int> fds;
  void hold(const fs::path& lockFile) {
    int fd = open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (fd >= 0 && fcntl(fd, F_SETLK, &whole) == 0) fds.push_back(fd);
  }
  void letGo() {
    for (int fd : fds) close(fd);
    fds.clear();
  }
  ~OtherNode() { letGo(); }
};

struct LockCase {
  bool scoresToo;  // both locks, else the play log's
  bool letGo;      // let go within the grace
};
constexpr LockCase lockCases[] = {{false, false}, {true, false}, {false, true}};

Script heldAtTheSave(const std::shared_ptr<KillBoard>& b, const std::shared_ptr<OtherNode>& other,
                     const LockCase& c) {
  Script s = enterFirstRound();
  add(s, playRound(1, killedRight));
  s.push_back(expect(furtherPrompt));
  const fs::path dir = b->board->dir();
  s.push_back(call([=] {
    if (c.scoresToo) other->hold(dir / "qvx.scr.lck");
    other->hold(dir / "qvx.usr.lck");
  }));
  add(s, {send("n"), wait(intoTheWait), terminate()});
  if (c.letGo) add(s, {wait(withinTheGrace), call([=] { other->letGo(); })});
  return s;
}

}  // namespace

void planLockTrials(Switchboard& sb, const fs::path& root, const GameFiles& game, int trials,
                    LockFigures& f) {
  for (int n = 0; n < trials; ++n) {
    const LockCase& c = lockCases[n % std::size(lockCases)];
    auto b = makeBoard(root, game, "lock", n, KillMoment::save);
    auto other = std::make_shared<OtherNode>();
    VisitPlan p{b->board->dir(), b->board->addNode(1, killedName), heldAtTheSave(b, other, c),
                nullptr};
    p.done = [b, other, &f](const VisitResult& r) {
      other->letGo();
      ++f.trials;
      f.exits.count(r);
      const bool said = b->board->read("qvx.log").find(nothingWritten) != std::string::npos;
      const bool untouched =
          b->board->read(scoreFile) == b->oldScores && b->board->read(playLog) == b->oldLog;
      if (said) ++f.saidNothing;
      if (said && !untouched) ++f.falseNothing;
      if (!b->recordsAgree()) ++f.halfSaved;
      if (!untouched && b->recordsAgree()) ++f.saved;
      b->board.reset();
    };
    sb.add(std::move(p));
  }
}

}  // namespace campaign
