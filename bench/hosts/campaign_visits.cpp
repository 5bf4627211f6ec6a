// One trial of the campaign across hosts: N doors on each host, each a real
// quizdoor with its caller on its standard streams, play one round in a
// shared door directory and leave at the same moment; then the score file
// and the play log are read back and every door is judged. Prints the
// trial's table and one RESULT line of key=value figures for the script
// that runs the trials. Sets no pass mark.
//   campaign_visits --quizdoor PATH --ip PATH --check DIR [--label TEXT]
//                   --host NAME NETNS DIR [--host NAME NETNS DIR ...] [--doors N]
// NETNS "-" runs that host's doors in this process's own namespace. The
// trial's files are written through the first host's DIR and read back
// from --check (the brick, where the bytes really are).
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/hosts/campaign_check.h"
#include "bench/hosts/campaign_players.h"
#include "testbed/bank_fixture.h"
#include "testbed/caller_terminal.h"
#include "testbed/door_process.h"
#include "testbed/visit_data.h"

namespace {

using campaign::Caller;
using campaign::DoorOutcome;
using Duration = std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

constexpr int defaultDoors = 25;
constexpr int questionsPerRound = 20;
constexpr Duration screenTimeout{60'000};
constexpr Duration finishTimeout{180'000};
constexpr int wordsRows = 3;   // rows of a failed door's screen that are shown
constexpr int wordsShown = 3;  // failed doors whose words a trial shows
constexpr std::string_view saveFailure = "Can't open file QVX.SCR";

struct Host {
  std::string name, netns, dir;
};

struct Options {
  std::string quizdoor, ip, check, label = "trial";
  std::vector<Host> hosts;
  int doors = defaultDoors;
};

struct Door {
  std::unique_ptr<qvxtest::DoorProcess> process;
  std::unique_ptr<qvxtest::CallerTerminal> caller;
  bool live = false;
  DoorOutcome outcome;
};

std::optional<Options> parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto more = [&](int n) { return i + n < argc; };
    if (a == "--quizdoor" && more(1))
      o.quizdoor = argv[++i];
    else if (a == "--ip" && more(1))
      o.ip = argv[++i];
    else if (a == "--check" && more(1))
      o.check = argv[++i];
    else if (a == "--label" && more(1))
      o.label = argv[++i];
    else if (a == "--doors" && more(1))
      o.doors = std::atoi(argv[++i]);
    else if (a == "--host" && more(3)) {
      o.hosts.push_back({argv[i + 1], argv[i + 2], argv[i + 3]});
      i += 3;
    } else {
      return std::nullopt;
    }
  }
  if (o.quizdoor.empty() || o.check.empty() || o.hosts.empty() || o.doors < 1) return std::nullopt;
  return o;
}

// The last rows of the caller's screen that hold text, and what the door
// wrote on standard error: what a door that did not save left to read.
std::string lastWords(Door& d) {
  std::vector<std::string> rows;
  std::istringstream screen(d.caller->screenText());
  for (std::string row; std::getline(screen, row);) {
    if (row.find_first_not_of(' ') != std::string::npos) rows.push_back(row);
  }
  std::string words;
  size_t from = rows.size() > wordsRows ? rows.size() - wordsRows : 0;
  for (size_t r = from; r < rows.size(); ++r) words += " | " + rows[r];
  std::string error = d.process->standardError();
  if (!error.empty()) words += " | stderr: " + error;
  return words;
}

// The door of a caller, its standard streams the caller's line, started in
// its host's network namespace.
Door startDoor(const Options& o, const Caller& c) {
  Door d;
  const Host& h = o.hosts[size_t(c.host)];
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0) return d;
  if (pipe2(out, O_CLOEXEC) != 0) return d;
  qvxtest::ProcessOptions p;
  if (h.netns == "-") {
    p.program = o.quizdoor;
    p.args = {campaign::configOf(c)};
  } else {
    p.program = o.ip;
    p.args = {"netns", "exec", h.netns, o.quizdoor, campaign::configOf(c)};
  }
  p.environment = {{"QVX_COM1", "stdio"}, {"QVX_CONSOLE", "none"}};
  p.workingDirectory = h.dir;
  p.standardInput = in[0];
  p.standardOutput = out[1];
  d.process = qvxtest::DoorProcess::start(p);
  close(in[0]);
  close(out[1]);
  d.caller = std::make_unique<qvxtest::CallerTerminal>(out[0], in[1], false);
  d.live = d.process != nullptr;
  return d;
}

// Waits for a screen; a door that does not show it is out of the trial.
void expect(Door& d, std::string_view text, Duration timeout = screenTimeout) {
  if (!d.live) return;
  if (d.caller->waitForText(text, timeout)) return;
  d.live = false;
  d.outcome.lastWords = lastWords(d);
}

void send(Door& d, std::string_view keys) {
  if (d.live && !d.caller->send(keys)) d.live = false;
}

// All doors a question at a time, each answered as its caller's script
// says; the last is followed by GAME OVER and the replay prompt.
void playRound(std::vector<Door>& doors, const std::vector<Caller>& callers) {
  for (int step = 0; step < questionsPerRound; ++step) {
    for (size_t i = 0; i < doors.size(); ++i) {
      int k = callers[i].nextQuestion + step;
      if (step == 0) expect(doors[i], qvxtest::questionMark(k));
      send(doors[i], std::string(1, qvxtest::answerKey(k, step < callers[i].rightAnswers)));
    }
    for (size_t i = 0; i < doors.size(); ++i) {
      bool last = step == questionsPerRound - 1;
      int k = callers[i].nextQuestion + step;
      expect(doors[i],
             last ? "Would you like to play another Round? (Y/n) >" : qvxtest::questionMark(k + 1));
    }
  }
}

// Every door is told at once that its caller is done; each saves, then
// offers the top scores, or ends by itself when it will not save.
void finishTogether(std::vector<Door>& doors) {
  for (Door& d : doors) send(d, "n");
  for (Door& d : doors) {
    if (!d.live) continue;
    if (d.caller->waitForText("Would you like to view the Top Scores? (Y/n) >", finishTimeout)) {
      send(d, "n");
      d.outcome.scriptDone = d.live;
    } else if (d.caller->closed()) {
      d.outcome.scriptDone = true;
      d.outcome.lastWords = lastWords(d);
    } else {
      d.live = false;
      d.outcome.lastWords = lastWords(d);
    }
  }
  for (Door& d : doors) {
    if (!d.process) continue;
    if (d.outcome.scriptDone) d.caller->waitForClose(finishTimeout);
    d.outcome.saveFailureShown = d.caller->received().find(saveFailure) != std::string::npos;
    d.outcome.exitStatus =
        d.process->waitForExit(d.outcome.scriptDone ? finishTimeout : Duration{0});
    if (d.outcome.exitStatus && *d.outcome.exitStatus != 0 && d.outcome.lastWords.empty()) {
      d.outcome.lastWords = lastWords(d);
    }
  }
}

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void printTable(const Options& o, const campaign::TrialFigures& f, double finishSeconds) {
  std::printf("%s: %d doors on each of %zu hosts; the finish took %.1f s\n", o.label.c_str(),
              o.doors, o.hosts.size(), finishSeconds);
  std::printf("  %-6s", "host");
  for (int v = 0; v < campaign::verdictCount; ++v) {
    std::printf(" %8s", campaign::verdictName(campaign::Verdict(v)));
  }
  std::printf("\n");
  std::vector<int> all(campaign::verdictCount, 0);
  for (size_t h = 0; h < o.hosts.size(); ++h) {
    std::printf("  %-6s", o.hosts[h].name.c_str());
    for (int v = 0; v < campaign::verdictCount; ++v) {
      std::printf(" %8d", f.perHost[h][size_t(v)]);
      all[size_t(v)] += f.perHost[h][size_t(v)];
    }
    std::printf("\n");
  }
  std::printf("  %-6s", "all");
  for (int v = 0; v < campaign::verdictCount; ++v) std::printf(" %8d", all[size_t(v)]);
  std::printf("\n  qvx.scr %zu bytes (%s), torn records %d, resting players kept %d of %d\n",
              f.scoreBytes, f.scoreRemainder ? "NOT a multiple of 41" : "a multiple of 41",
              f.tornRecords, f.restingKept, f.restingCount);
  std::printf("  qvx.usr %zu bytes (%s), visits logged %d of %d that exited 0\n", f.logBytes,
              f.logRemainder ? "NOT a multiple of 37" : "a multiple of 37", f.visitsLogged,
              f.visitsExpected);
  std::printf("RESULT");
  for (int v = 0; v < campaign::verdictCount; ++v) {
    std::printf(" %s=%d", campaign::verdictName(campaign::Verdict(v)), all[size_t(v)]);
  }
  std::printf(" torn=%d scr_rem=%zu usr_rem=%zu resting_lost=%d log_lost=%d finish_s=%.2f\n",
              f.tornRecords, f.scoreRemainder, f.logRemainder, f.restingCount - f.restingKept,
              f.visitsExpected - f.visitsLogged, finishSeconds);
}

void printLastWords(const std::vector<Door>& doors, const std::vector<Caller>& callers) {
  int shown = 0;
  for (size_t i = 0; i < doors.size() && shown < wordsShown; ++i) {
    if (doors[i].outcome.lastWords.empty()) continue;
    std::printf(
        "  %s, exit %s:%s\n", callers[i].name.c_str(),
        doors[i].outcome.exitStatus ? std::to_string(*doors[i].outcome.exitStatus).c_str() : "none",
        doors[i].outcome.lastWords.c_str());
    ++shown;
  }
}

}  // namespace

int main(int argc, char** argv) {
  auto options = parse(argc, argv);
  if (!options) {
    std::fprintf(stderr,
                 "usage: campaign_visits --quizdoor PATH --ip PATH --check DIR [--label TEXT]\n"
                 "       --host NAME NETNS DIR [--host NAME NETNS DIR ...] [--doors N]\n");
    return 2;
  }
  const Options& o = *options;
  std::vector<std::string> hostNames;
  for (const Host& h : o.hosts) hostNames.push_back(h.name);
  std::vector<Caller> callers = campaign::makeCallers(hostNames, o.doors);
  if (!campaign::prepareDoorDirectory(o.hosts[0].dir, callers)) {
    std::fprintf(stderr, "campaign_visits: cannot write the door directory %s\n",
                 o.hosts[0].dir.c_str());
    return 1;
  }

  std::vector<Door> doors;
  for (const Caller& c : callers) doors.push_back(startDoor(o, c));
  // Every door past the play log's check before any round is played, so
  // that no door's start of the day cuts another door's visit away.
  for (Door& d : doors) {
    expect(d, "Do You Need Game Instructions? (y/N) >");
    send(d, "n");
  }
  for (Door& d : doors) expect(d, "Choose Category >");
  for (Door& d : doors) send(d, "1");
  playRound(doors, callers);
  auto finishStart = Clock::now();
  finishTogether(doors);
  double finishSeconds = secondsSince(finishStart);

  std::vector<DoorOutcome> outcomes;
  for (const Door& d : doors) outcomes.push_back(d.outcome);
  auto figures = campaign::checkTrial(o.check, callers, outcomes, o.hosts.size());
  printTable(o, figures, finishSeconds);
  printLastWords(doors, callers);
  return 0;
}
