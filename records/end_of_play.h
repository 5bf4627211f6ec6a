// The visit stored when play ends, on every road that ends it after a round:
// the score file, the play-log record right behind it, then the bulletins.
#pragma once

namespace records {

// With `withScore` the score table is read afresh under the score file's
// lock, the caller's entry goes in and the table is saved, the play-log
// record follows at once and the bulletins last; without it (a quit before
// any round was completed) only the play-log record. False when nothing
// could be saved: every file is as it was, and the door has said so.
bool saveVisit(bool withScore);

}  // namespace records
