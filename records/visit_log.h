// The visit's line in the door's log, written when the program ends, by
// whatever road: who played, which category, the rounds of this visit, the
// caller's total and how the visit ended, in this order:
//
//   visit "JOHN SMITH" music rounds=2 total=180 end=closing screen
//
// The name is in double quotes (a quote or backslash in it behind a
// backslash), its letters in UTF-8; a category or total not known by then
// is "-"; the end runs to the end of the line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace records {

// The roads out that the game itself notes; a door that had to end (lost
// carrier, timeout, the sysop's key, Ctrl-Break) is read from the door's
// state instead.
enum class VisitEnd : uint8_t {
  none,
  closingScreen,
  dailyLimit,
  playLogSetUp,
  carrierLost,
  keyboardTimeout,
  sysopExit,
  timeUsedUp,
  ctrlBreak,
};

// What the visit's line needs that the game does not keep.
struct VisitLog {
  VisitEnd end = VisitEnd::none;
  std::string failure;        // the first failure's reason; none when empty
  int16_t roundsBefore = -1;  // rounds of today before this visit, once the play log was read
  bool totalKnown = false;    // the caller's total was read from the score file
};
extern VisitLog visitLog;

void noteVisitEnd(VisitEnd end);
// The first failure of the visit decides its end.
void noteVisitFailure(std::string_view reason);
// At the closing screen, before it puts the leaving reason back to a normal
// end: a door that must end says why, else a daily limit shown before it.
void noteClosingScreen();

// The visit's line as it stands, without the time, node and process.
std::string visitLine();
// Into the log; the program's exit runs it, after the door's shutdown.
void logVisit();

}  // namespace records
