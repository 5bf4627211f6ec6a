#include "bench/fault_campaign/summary.h"

#include <algorithm>
#include <cstdio>

namespace campaign {

namespace {

void finishRows(const Settings& s, const FinishFigures& f) {
  std::printf("\nNodes finishing at once: %d nodes x %ld trials (%ld visits)\n", s.nodes, f.trials,
              f.visits);
  std::printf("  %-9s %8s %11s %6s %22s\n", "file", "lost", "duplicated", "torn",
              "trials with a fault");
  struct Row {
    const char* name;
    RecordCount count;
    long faulty;
  };
  for (const Row& r :
       {Row{"qvx.scr", f.scores, f.faultyScores}, Row{"qvx.usr", f.log, f.faultyLog}}) {
    std::printf("  %-9s %8ld %11ld %6ld %14ld of %ld\n", r.name, r.count.lost, r.count.duplicated,
                r.count.torn, r.faulty, f.trials);
  }
  std::printf("  exit statuses: %s\n", f.exits.text().c_str());
}

void killRow(const char* moment, const KillFigures& k) {
  std::printf("  %-16s %6ld %9.2f %6ld/%ld/%ld %9ld %9ld %10ld %14ld %10ld/%ld %11ld\n", moment,
              k.kills, k.windowMs, k.before, k.within, k.after, k.tornScores, k.tornLog,
              k.tornBulletins, k.scoreWithoutLog, k.killsWithStrays, k.strayFiles,
              k.lostAfterNextSave);
}

void killRows(const KillFigures& save, const KillFigures& day) {
  std::printf("\nKills (SIGKILL at a random moment within the window after the key)\n");
  std::printf("  %-16s %6s %9s %14s %9s %9s %10s %14s %13s %11s\n", "moment", "kills", "window ms",
              "before/in/after", "torn .scr", "torn .usr", "torn bull.", "score w/o log",
              "stray k/files", "lost later");
  killRow("save at the end", save);
  killRow("start of the day", day);
  std::printf("  exit statuses: killed doors %s; the next caller's doors %s / %s\n",
              save.killed.text().c_str(), save.next.text().c_str(), day.next.text().c_str());
  std::printf(
      "  (stray: files beside the board's own, left after the next caller's save;\n"
      "   lost later: players missing once that save was done)\n");
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void dropRows(const DropFigures& d) {
  std::printf("\nCarrier drops (the caller hangs up)\n");
  std::printf("  %-26s %6s %12s %22s %8s  %s\n", "where", "drops", "rounds lost",
              "s to exit median/max", "gone", "exit statuses");
  for (const DropPoint& p : d.points) {
    double worst = p.secondsToExit.empty()
                       ? 0
                       : *std::max_element(p.secondsToExit.begin(), p.secondsToExit.end());
    std::printf("  %-26s %6ld %12ld %15.2f/%-6.2f %8ld  %s\n", p.name.c_str(), p.drops,
                p.roundsLost, median(p.secondsToExit), worst, p.exitedBeforeDrop,
                p.exits.text().c_str());
  }
  std::printf("  (gone: the door had left before the hang-up; not timed)\n");
}

}  // namespace

void printSummary(const Settings& s, const FinishFigures& finish, const KillFigures& saveKills,
                  const KillFigures& dayKills, const DropFigures& drops, double seconds) {
  std::printf("quizdoor fault campaign: %s, seed %u, up to %zu doors at once, hang bound %d s\n",
              s.program.c_str(), s.seed, s.jobs, s.boundSeconds);
  finishRows(s, finish);
  killRows(saveKills, dayKills);
  dropRows(drops);
  std::printf("\n%.1f s in all\n", seconds);
}

}  // namespace campaign
