// Taking the records' two locks in their order.
#include "records/record_locks.h"

#include "records/lock_wait.h"
#include "records/save_journal.h"

namespace records {

std::optional<RecordLocks> lockRecords(const char* callerNote) {
  std::optional<pc::FileLock> scores = waitForLock("qvx.scr", callerNote);
  if (!scores) return std::nullopt;
  std::optional<pc::FileLock> log = waitForLock("qvx.usr", callerNote);
  if (!log) return std::nullopt;
  if (!settleJournal()) return std::nullopt;
  return RecordLocks{std::move(*scores), std::move(*log)};
}

}  // namespace records
