// What the door says to its sysop: one line on standard error, never on a
// caller's line. Every such line of the door goes through here, and so does
// the door's log (qvx.log), which keeps each of those lines and one line per
// visit, each with the time, the node and the process in front:
//
//   2027-01-03 21:40:12 node 3 pid 4711 stderr quizdoor: cannot write qvx.scr: ...
//   2027-01-03 21:40:12 node 3 pid 4711 visit "JOHN SMITH" music rounds=2 ...
//
// Each line is one write on the log opened for appending, then the log is
// closed again: lines of doors on other nodes never cut into one another, and
// a log that was rotated away is made afresh at the next line.
#pragma once

#include <string>
#include <string_view>

#include "pc/clock.h"

namespace pc {

// The log of the process: where it goes and what marks its lines.
struct SysopLog {
  std::string path;             // no log while empty
  std::string processId = "-";  // the process's id, as the lines show it
  std::string node = "-";       // the node, once the drop file has named it
  bool troubleSaid = false;     // the log could not be written, and standard error said so
};
extern SysopLog sysopLog;

// The environment variable that moves the log, or with an empty value turns
// it off; and the log's name in the door's directory when it is unset.
constexpr const char* logSetting = "QVX_LOG";
constexpr const char* defaultLogName = "qvx.log";

// The log's path from QVX_LOG's value (null when unset) and the current
// directory: qvx.log there when unset, no log (empty) when set and empty,
// else the value, a relative one taken from the current directory.
std::string sysopLogPath(const char* setting, const std::string& currentDir);

// The node the lines name from now on: its text without control bytes or
// blanks, "-" when nothing is left.
void setSysopLogNode(std::string_view node);

// One line (without its line end) on standard error, written whole, and in
// the log as a "stderr" line. Control bytes are dropped: a drop file or a
// caller cannot start a line of their own.
void tellSysop(std::string_view line);

// One entry in the log only, behind the time, node and process.
void appendSysopLog(std::string_view entry);

// The time as the log's lines show it: 2027-01-03 21:40:12.
std::string logTime(const DateTime& t);

}  // namespace pc
