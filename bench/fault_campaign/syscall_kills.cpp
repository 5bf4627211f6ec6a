#include "bench/fault_campaign/syscall_kills.h"

#include <fstream>
#include <map>
#include <memory>

#include "bench/fault_campaign/visit_script.h"

namespace campaign {

namespace {

constexpr const char* strace = "/usr/bin/strace";
// The calls a save makes on its files; reads and writes of the caller's
// line are among them too, which is why two calm saves are compared.
constexpr const char* tracedCalls =
    "openat,close,read,write,lseek,fstat,newfstatat,fcntl,ftruncate,fsync,fchmod,rename,unlink,"
    "getdents64,mkdir";
constexpr const char* scoreLock = "\"qvx.scr.lck\"";

// The killed caller's visit to its end; a kill cuts it short.
Script wholeSave() {
  Script s = enterFirstRound();
  add(s, playRound(1, killedRight));
  add(s, leaveAfterRound());
  return s;
}

std::string callName(const std::string& line) {
  size_t paren = line.find('(');
  return paren == std::string::npos ? "" : line.substr(0, paren);
}

// The save's calls in a trace: from the lock of the score file that comes
// last before the first sync (the door's start may take it too, but syncs
// nothing on a board that has had its day's reset) to the last sync and
// the close behind it.
std::vector<SaveCall> saveCallsIn(const std::string& path) {
  std::ifstream in(path);
  std::vector<SaveCall> all;
  std::map<std::string, int> seen;
  for (std::string line; std::getline(in, line);) {
    std::string name = callName(line);
    if (name.empty() || line.starts_with("---") || line.starts_with("+++")) continue;
    all.push_back({name, ++seen[name], line.substr(0, line.find(" = "))});
  }
  size_t start = all.size(), end = 0;
  bool synced = false;
  for (size_t i = 0; i < all.size(); ++i) {
    if (all[i].name == "fsync") {
      synced = true;
      end = i + 1;
    }
    if (!synced && all[i].name == "openat" && all[i].shown.find(scoreLock) != std::string::npos) {
      start = i;
    }
  }
  if (start >= all.size() || end <= start || end >= all.size()) return {};
  return std::vector<SaveCall>(all.begin() + long(start), all.begin() + long(end) + 1);
}

std::vector<SaveCall> traceOnce(const std::string& program, size_t maxDoors, Bounds bounds,
                                const fs::path& root, const GameFiles& game, int run) {
  auto b = makeBoard(root, game, "trace", run, KillMoment::save);
  const std::string trace = (root / ("trace" + std::to_string(run) + ".txt")).string();
  Switchboard sb(program, maxDoors, bounds);
  VisitPlan p{b->board->dir(), b->board->addNode(1, killedName), wholeSave(), nullptr};
  p.wrapper = {strace, "-qq", "-o", trace, "-e", std::string("trace=") + tracedCalls};
  p.done = [b](const VisitResult&) { b->board.reset(); };
  sb.add(std::move(p));
  sb.run();
  return saveCallsIn(trace);
}

}  // namespace

std::vector<SaveCall> traceSaveCalls(const std::string& program, size_t maxDoors, Bounds bounds,
                                     const fs::path& root, const GameFiles& game) {
  std::vector<SaveCall> first = traceOnce(program, maxDoors, bounds, root, game, 1);
  std::vector<SaveCall> second = traceOnce(program, maxDoors, bounds, root, game, 2);
  std::vector<SaveCall> steady;
  for (const SaveCall& c : first) {
    for (const SaveCall& d : second) {
      if (c.name == d.name && c.ordinal == d.ordinal && c.shown == d.shown) {
        steady.push_back(c);
        break;
      }
    }
  }
  return steady;
}

void planCallKills(Switchboard& sb, const fs::path& root, const GameFiles& game,
                   const std::vector<SaveCall>& calls, int rounds, KillFigures& f) {
  int n = 0;
  for (int round = 0; round < rounds; ++round) {
    for (const SaveCall& c : calls) {
      auto b = makeBoard(root, game, "call", n++, KillMoment::save);
      VisitPlan p{b->board->dir(), b->board->addNode(1, killedName), wholeSave(), nullptr};
      p.wrapper = {strace, "-qq",
                   "-o",   "/dev/null",
                   "-e",   "trace=" + c.name,
                   "-e",   "inject=" + c.name + ":signal=KILL:when=" + std::to_string(c.ordinal)};
      p.done = [b, &sb, &f](const VisitResult& r) {
        ++f.kills;
        if (r.exitStatus == 128 + 9)
          ++f.killed.statuses[137];
        else
          f.killed.count(r);
        judgeKill(*b, f);
        planNextVisit(sb, b, f);
      };
      sb.add(std::move(p));
    }
  }
}

}  // namespace campaign
