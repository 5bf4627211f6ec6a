// A fault campaign against the built door: many nodes finishing at once,
// doors killed while they rewrite the shared files, and callers hanging up
// at every prompt and while screens go out. Prints one table of what it
// found; sets no pass mark.
//   fault_campaign QUIZDOOR [--nodes N] [--trials T] [--kills K] [--drops D]
//                  [--jobs J] [--seed S] [--bound SECONDS] [--scratch DIR] [--trace 1]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "bench/fault_campaign/drop_trials.h"
#include "bench/fault_campaign/finish_trials.h"
#include "bench/fault_campaign/kill_trials.h"
#include "bench/fault_campaign/summary.h"

namespace {

using namespace campaign;

constexpr int calibrationRuns = 6;
constexpr double windowMargin = 2.0;  // kills spread over twice the longest calm rewrite

bool parse(int argc, char** argv, Settings& s) {
  if (argc < 2 || argv[1][0] == '-') return false;
  s.program = fs::absolute(argv[1]);
  for (int i = 2; i + 1 < argc; i += 2) {
    const char* name = argv[i];
    long value = std::atol(argv[i + 1]);
    if (value < 0) return false;
    if (!std::strcmp(name, "--nodes"))
      s.nodes = int(value);
    else if (!std::strcmp(name, "--trials"))
      s.trials = int(value);
    else if (!std::strcmp(name, "--kills"))
      s.kills = int(value);
    else if (!std::strcmp(name, "--drops"))
      s.drops = int(value);
    else if (!std::strcmp(name, "--jobs"))
      s.jobs = size_t(value);
    else if (!std::strcmp(name, "--seed"))
      s.seed = unsigned(value);
    else if (!std::strcmp(name, "--bound"))
      s.boundSeconds = int(value);
    else if (!std::strcmp(name, "--scratch"))
      s.scratch = argv[i + 1];
    else if (!std::strcmp(name, "--trace"))
      s.trace = value != 0;
    else
      return false;
  }
  return argc % 2 == 0 && s.nodes > 0 && s.jobs > 0 && s.boundSeconds > 0;
}

}  // namespace

int main(int argc, char** argv) {
  Settings s;
  if (!parse(argc, argv, s)) {
    std::fputs(
        "usage: fault_campaign QUIZDOOR [--nodes N] [--trials T] [--kills K] [--drops D]\n"
        "                      [--jobs J] [--seed S] [--bound SECONDS] [--scratch DIR] [--trace "
        "1]\n",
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
                s.trace};
  size_t jobs = std::max(s.jobs, size_t(s.nodes));  // a trial's nodes must all run at once
  std::mt19937 random(s.seed);

  KillFigures saveKills, dayKills;
  int save = s.kills - s.kills / 2, dayStart = s.kills / 2;
  if (save) {
    saveKills.windowMs = windowMargin * measureWindowMs(s.program, jobs, bounds, root, game,
                                                        KillMoment::save, calibrationRuns);
  }
  if (dayStart) {
    dayKills.windowMs = windowMargin * measureWindowMs(s.program, jobs, bounds, root, game,
                                                       KillMoment::dayStart, calibrationRuns);
  }

  FinishFigures finish;
  DropFigures drops = dropPoints();
  {
    Switchboard sb(s.program, jobs, bounds);
    planKills(sb, root, game, {KillMoment::save, save, saveKills.windowMs}, random, saveKills);
    planKills(sb, root, game, {KillMoment::dayStart, dayStart, dayKills.windowMs}, random,
              dayKills);
    planFinishTrials(sb, root, game, s.nodes, s.trials, finish);
    planDrops(sb, root, game, s.drops, random, drops);
    sb.run();
  }
  fs::remove_all(root);
  s.jobs = jobs;
  double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  printSummary(s, finish, saveKills, dayKills, drops, seconds);
  return 0;
}
