// A fault campaign against the built door: many nodes finishing at once,
// doors killed while they rewrite the shared files, and callers hanging up
// at every prompt and while screens go out. Prints one table of what it
// found; sets no pass mark.
//   fault_campaign QUIZDOOR [--nodes N] [--trials T] [--kills K] [--drops D]
//                  [--call-rounds C] [--locks L]
//                  [--jobs J] [--seed S] [--bound SECONDS] [--scratch DIR] [--trace 1]
//                  [--kept K]   (K boards of each kind of damaged or linked-in file)
//                  [--crowd C]  (C trials of ten doors saving at once on big boards)
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "bench/fault_campaign/crowd_trials.h"
#include "bench/fault_campaign/drop_trials.h"
#include "bench/fault_campaign/finish_trials.h"
#include "bench/fault_campaign/kept_trials.h"
#include "bench/fault_campaign/kill_trials.h"
#include "bench/fault_campaign/lock_trials.h"
#include "bench/fault_campaign/summary.h"
#include "bench/fault_campaign/syscall_kills.h"

namespace {

using namespace campaign;

constexpr int calibrationRuns = 6;
constexpr double windowMargin = 1.0;  // kills spread over as long as a calm rewrite takes

struct Option {
  const char* name;
  long Settings::*field;
};
constexpr Option options[] = {
    {"--nodes", &Settings::nodes},
    {"--trials", &Settings::trials},
    {"--kills", &Settings::kills},
    {"--drops", &Settings::drops},
    {"--jobs", &Settings::jobs},
    {"--seed", &Settings::seed},
    {"--bound", &Settings::boundSeconds},
    {"--trace", &Settings::trace},
    {"--call-rounds", &Settings::callRounds},
    {"--locks", &Settings::locks},
    {"--kept", &Settings::kept},
    {"--crowd", &Settings::crowd},
};

bool parseOne(const std::string& name, const char* value, Settings& s) {
  if (name == "--scratch") {
    s.scratch = value;
    return true;
  }
  for (const Option& o : options) {
    if (name != o.name) continue;
    char* end = nullptr;
    s.*o.field = std::strtol(value, &end, 10);
    return *end == '\0' && s.*o.field >= 0;
  }
  return false;
}

bool parse(int argc, char** argv, Settings& s) {
  if (argc < 2 || argc % 2 != 0 || argv[1][0] == '-') return false;
  s.program = fs::absolute(argv[1]);
  for (int i = 2; i + 1 < argc; i += 2) {
    if (!parseOne(argv[i], argv[i + 1], s)) return false;
  }
  return s.nodes > 0 && s.jobs > 0 && s.boundSeconds > 0;
}

}  // namespace

int main(int argc, char** argv) {
  Settings s;
  if (!parse(argc, argv, s)) {
    std::fputs(
        "usage: fault_campaign QUIZDOOR [--nodes N] [--trials T] [--kills K] [--drops D]\n"
        "                      [--call-rounds C] [--locks L]\n"
        "                      [--jobs J] [--seed S] [--bound SECONDS] [--scratch DIR] [--trace "
        "1]\n"
        "                      [--kept K] [--crowd C]\n",
        stderr);
    return 2;
  }
  std::string templ = s.scratch + "/qvxcampaign-XXXXXX";
  if (!mkdtemp(templ.data())) {
    std::perror(templ.c_str());
    return 1;
  }
  fs::path root = templ;
  auto started = Clock::now();
  GameFiles game = GameFiles::write(root);
  Bounds bounds{std::chrono::seconds(s.boundSeconds), std::chrono::seconds(s.boundSeconds),
                s.trace != 0};
  size_t jobs = size_t(std::max(s.jobs, s.nodes));  // a trial's nodes must all run at once
  std::mt19937 random(unsigned(s.seed));

  KillFigures saveKills, dayKills;
  int save = int(s.kills - s.kills / 2), dayStart = int(s.kills / 2);
  auto calibrate = [&](KillMoment moment, KillFigures& f) {
    f.calmMs = measureWindowMs(s.program, jobs, bounds, root, game, moment, calibrationRuns);
    f.windowMs = windowMargin * f.calmMs;
  };
  if (save) calibrate(KillMoment::save, saveKills);
  if (dayStart) calibrate(KillMoment::dayStart, dayKills);

  KillFigures callKills;
  std::vector<SaveCall> calls;
  if (s.callRounds) calls = traceSaveCalls(s.program, jobs, bounds, root, game);
  if (s.callRounds && calls.empty()) {
    std::fputs("fault_campaign: strace found no save to aim at; no kills at its calls\n", stderr);
  }

  FinishFigures finish;
  LockFigures locks;
  DropFigures drops = dropPoints();
  KeptFigures kept;
  {
    Switchboard sb(s.program, jobs, bounds);
    planKills(sb, root, game, {KillMoment::save, save, saveKills.windowMs}, random, saveKills);
    planKills(sb, root, game, {KillMoment::dayStart, dayStart, dayKills.windowMs}, random,
              dayKills);
    planCallKills(sb, root, game, calls, int(s.callRounds), callKills);
    planLockTrials(sb, root, game, int(s.locks), locks);
    planFinishTrials(sb, root, game, int(s.nodes), int(s.trials), finish);
    planDrops(sb, root, game, int(s.drops), random, drops);
    planKeptTrials(sb, root, game, int(s.kept), kept);
    sb.run();
  }
  CrowdFigures crowd;  // timed alone, once the rest is done
  runCrowdTrials(s.program, bounds, root, game, int(s.crowd), crowd);
  fs::remove_all(root);
  s.jobs = long(jobs);
  double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  printSummary(s, finish, {saveKills, callKills, dayKills, long(calls.size())}, locks, drops,
               seconds);
  printKeptRows(kept);
  printCrowdRows(crowd);
  return 0;
}
