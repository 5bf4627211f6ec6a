// The save at the end of play: scores, then the play log, then the bulletins.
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
  // The rounds are counted the moment the score is in place: the play log is
  // ready before, so that only its one write comes between.
  PlayLogAppend log;
  recordCallerScore([&log] { log.write(); });
  return true;
}

}  // namespace records
