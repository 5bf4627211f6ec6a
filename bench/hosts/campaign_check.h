// What a trial left behind: the score file and the play log read back from
// the volume after every door has ended, each caller's door judged by its
// exit status and the caller's records.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "bench/hosts/campaign_players.h"

namespace campaign {

// How a caller's visit ended, as the files and the exit status show it.
enum class Verdict {
  saved,       // exit 0, in qvx.scr once with the total and position played
  lost,        // exit 0, not in qvx.scr: the save was lost without a word
  shownLost,   // exit 0, not in qvx.scr, after the door said it could not save
  wrong,       // exit 0, in qvx.scr once with another total or position
  duplicated,  // in qvx.scr more than once
  refused,     // exit 1: the door would not save, and said so
  otherExit,   // any other exit status, or a door that did not end
  stuck,       // the caller's script could not be played to its end
};
constexpr int verdictCount = 8;

struct DoorOutcome {
  std::optional<int> exitStatus;
  bool scriptDone = false;
  bool saveFailureShown = false;  // the caller saw "Can't open file QVX.SCR"
  std::string lastWords;          // what a door that did not save showed or wrote last
};

struct TrialFigures {
  std::vector<std::vector<int>> perHost;  // [host][verdict]
  size_t scoreBytes = 0, scoreRemainder = 0;
  size_t logBytes = 0, logRemainder = 0;
  int tornRecords = 0;  // whole records of qvx.scr that are no player's
  int restingKept = 0, restingCount = 0;
  int visitsLogged = 0, visitsExpected = 0;
};

TrialFigures checkTrial(const std::string& dir, const std::vector<Caller>& callers,
                        const std::vector<DoorOutcome>& outcomes, size_t hostCount);

const char* verdictName(Verdict v);

}  // namespace campaign
