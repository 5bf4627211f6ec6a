// The play log qvx.usr: rounds played per caller per day, and the daily
// limit. Nodes that share the directory take turns through a lock file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "codecs/play_log_record.h"
#include "pc/dos_files.h"

namespace records {

// Returns when the caller may play; else ends the program.
void checkPlayLog();

// The play log made ready for the caller's record before it is due: the lock
// held, the file open at its end and a partial record left there cut away,
// so that when the record is due its write is all that is left to do.
class PlayLogAppend {
 public:
  PlayLogAppend();
  // The caller's record with the rounds played today. On the disk whole or
  // not at all; a failure is reported and shown to the caller.
  void write();

 private:
  bool writeRecord(const std::array<uint8_t, playLogRecordSize>& bytes);
  // The log kept as found before a partial record at its end is cut away.
  bool keepBeforeCut(size_t tailBytes);
  std::optional<pc::FileLock> lock_;
  std::optional<pc::DosFile> file_;
  long whole_ = -1;  // the log's length in whole records; -1 when not open
  int error_ = 0;    // why the log could not be made ready
};
// Both at once.
void appendPlayLog();
void showDailyLimitScreen();

}  // namespace records
