// The play log qvx.usr: rounds played per caller per day, and the daily
// limit. Nodes that share the directory take turns through a lock file.
#pragma once

namespace records {

// Returns when the caller may play; else ends the program.
void checkPlayLog();
void appendPlayLog();
void showDailyLimitScreen();

}  // namespace records
