// A whole visit of quizdoor on the simulated PC: JOHN DOE at the BBS's own
// keyboard or calling on COM1, with the door's files in the scratch
// directory, the caller's keys typed or arriving on the line on a schedule,
// the door run to its end. A harness replaces one file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qvxfuzz {

// The visit's files as a sysop would have them, under these names.
constexpr const char* configFile = "qvx.cfg";
constexpr const char* playLogFile = "qvx.usr";
constexpr const char* scoreFile = "qvx.scr";
constexpr const char* lastMonthFile = "qvx.lms";
constexpr const char* bankFile = "ntertain.dat";

enum class Caller { local, onCom1 };

// The bytes of the door's files for a visit; a harness overrides one.
std::string visitConfigBytes();
std::string visitDoorSys(Caller caller = Caller::local);
std::string visitBankBytes();

// Title declined, category 1, a whole round, no second round, no top scores.
std::string defaultVisitKeys();

// Writes the visit's files, then `name` with `bytes` in place of its own,
// and runs quizdoor to its end with the keys (the default ones when none).
void playVisit(const char* name, std::string_view bytes, std::string_view keys,
               Caller caller = Caller::local);

// The caller's bytes on COM1 as a caller's terminal sends them: bursts at
// times of the machine's clock, on a line that holds them back while RTS is
// low (a modem, a socket), in code page 437 or UTF-8, to the door's own UART
// driver or to a FOSSIL driver.
struct CallerBurst {
  unsigned atMs;
  std::string bytes;
};
struct CallerVisit {
  std::vector<CallerBurst> bursts;
  bool utf8 = false;
  bool fossil = false;
  // A modem may be behind COM1, whose carrier the door then watches; else
  // COM1 is wired as to a socket, and the door sleeps until it is needed.
  bool modem = false;
  // A real key sent then (0: none), after a quiet spell: the door, still in
  // the visit, must have read it and everything before it a second later.
  unsigned probeAtMs = 0;
  char probeKey = '\r';
  // The door must have ended by then; 0 for no limit.
  unsigned endByMs = 0;
};

// The visit's own files, and the door run to its end with the caller's
// bytes, on a machine that sleeps through quiet ticks as the real door's
// does. The visit's checks as playVisit's, the probe's, and the door's end
// by endByMs.
void playCallerVisit(const CallerVisit& visit);

}  // namespace qvxfuzz
