#include "bench/fault_campaign/summary.h"

#include <algorithm>
#include <cstdio>

namespace campaign {

namespace {

void finishRows(const Settings& s, const FinishFigures& f) {
  std::printf("\nNodes finishing at once: %ld nodes x %ld trials (%ld visits)\n", s.nodes, f.trials,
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
  std::printf(
      "  %-16s %6ld %6.1f/%-6.1f %4ld/%ld/%ld %9ld %9ld %9ld %10ld %14ld %8ld/%ld %11ld %9ld\n",
      moment, k.kills, k.calmMs, k.windowMs, k.before, k.within, k.after, k.inARewrite,
      k.tornScores, k.tornLog, k.tornBulletins, k.scoreWithoutLog, k.killsWithStrays, k.strayFiles,
      k.lostAfterNextSave, k.disagreeLater);
}

void lockRows(const LockFigures& l) {
  std::printf(
      "\nSIGTERM in the save while another node holds qvx.usr's lock (or both locks), let go\n"
      "never or 3 s after the signal\n");
  std::printf("  %6s %16s %18s %12s %12s\n", "doors", "nothing written", "false 'nothing'",
              "both saved", "half saved");
  std::printf("  %6ld %16ld %18ld %12ld %12ld\n", l.trials, l.saidNothing, l.falseNothing, l.saved,
              l.halfSaved);
  std::printf("  exit statuses: %s\n", l.exits.text().c_str());
}

void killRows(const KillFigures& save, const KillFigures& calls, const KillFigures& day,
              long saveCalls) {
  std::printf(
      "\nKills (SIGKILL at a random moment of the rewrite: within the window after the door\n"
      "first touches a file of its directory once the key is typed)\n");
  std::printf("  %-16s %6s %13s %14s %9s %9s %9s %10s %14s %10s %11s %9s\n", "moment", "kills",
              "calm/window", "before/in/after", "temp left", "torn .scr", "torn .usr", "torn bull.",
              "score w/o log", "stray k/f", "lost later", "w/o later");
  killRow("save at the end", save);
  killRow("each save call", calls);
  killRow("start of the day", day);
  std::printf("  exit statuses: killed doors %s / %s; the next caller's doors %s / %s / %s\n",
              save.killed.text().c_str(), calls.killed.text().c_str(), save.next.text().c_str(),
              calls.next.text().c_str(), day.next.text().c_str());
  std::printf(
      "  (each save call: SIGKILL as the door enters each of the %ld system calls of a calm\n"
      "   save in turn, from the lock of qvx.scr to the sync of the last bulletin, by strace)\n",
      saveCalls);
  std::printf(
      "  (calm/window: ms from that first touch to the next screen without a kill, and the span "
      "the kills\n"
      "   were spread over; before/in/after: the files untouched, part written, all written;\n"
      "   temp left: a temporary file there at once; stray k/f: kills, and files, whose temporary\n"
      "   file was still there after the next caller's save; lost later: players missing then;\n"
      "   w/o later: the killed caller's score without its play-log record, or the record\n"
      "   without the score, after the next caller's visit)\n");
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

long visits(const ExitTally& t) {
  long n = t.hangs + t.stuck;
  for (const auto& [status, count] : t.statuses) n += count;
  return n;
}

}  // namespace

void printSummary(const Settings& s, const FinishFigures& finish, const KillParts& kills,
                  const LockFigures& locks, const DropFigures& drops, double seconds) {
  std::printf("quizdoor fault campaign: %s, seed %ld, up to %ld doors at once, hang bound %ld s\n",
              s.program.c_str(), s.seed, s.jobs, s.boundSeconds);
  finishRows(s, finish);
  killRows(kills.save, kills.calls, kills.day, kills.saveCalls);
  lockRows(locks);
  dropRows(drops);
  ExitTally all = finish.exits;
  all += locks.exits;
  for (const KillFigures* k : {&kills.save, &kills.calls, &kills.day}) {
    all += k->killed;
    all += k->next;
  }
  for (const DropPoint& p : drops.points) all += p.exits;
  std::printf("\nExit statuses of all %s doors: %s (137: killed by the campaign)\n",
              std::to_string(visits(all)).c_str(), all.text().c_str());
  std::printf("%.1f s in all\n", seconds);
}

}  // namespace campaign
