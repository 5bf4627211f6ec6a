#include "records/end_of_play.h"

#include "door/bbs/door_state.h"
#include "records/play_log.h"
#include "records/score_table.h"

namespace records {

bool saveVisit(bool withScore) {
  if (!withScore) {
    appendPlayLog();
    return true;
  }
  auto lock = lockScoreFile();
  if (!lock) {
    // A door that gave up waiting has no caller left to tell.
    if (!door::doorState.doorExit) showScoreNotSaved();
    return false;
  }
  if (!reloadScoreTable()) return false;
  // The rounds are counted as soon as the score is in place.
  recordCallerScore(appendPlayLog);
  return true;
}

}  // namespace records
