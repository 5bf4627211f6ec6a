// Last month's top scorer, qvx.lms: placed by the sysop or the month's-end
// tool, and only ever read by the door. One that is not one sound record is
// said to the sysop, once a run, and the boards show what is sound of it.
#pragma once

namespace records {

// What has been said of qvx.lms in this run.
struct WinnerFileNotes {
  bool said = false;
};
extern WinnerFileNotes winnerFileNotes;

}  // namespace records
