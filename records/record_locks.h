// The locks of the score file and the play log, taken together and always
// in one order, the score file's first, by every visit that reads or writes
// the records: nothing is written before both are held, and nodes that take
// them never wait on each other in a circle.
#pragma once

#include <optional>

#include "pc/dos_files.h"
#include "records/lock_wait.h"

namespace records {

struct RecordLocks {
  pc::FileLock scores;
  pc::FileLock log;
};

// Both locks, and whatever a killed save left half done settled under them
// (records/save_journal.h). Nothing when a lock could not be had or the
// journal cannot be settled: the trouble has been reported, and no lock is
// held. `callerNote` is what a caller waiting long for them is told.
std::optional<RecordLocks> lockRecords(const char* callerNote = savingNote);

}  // namespace records
