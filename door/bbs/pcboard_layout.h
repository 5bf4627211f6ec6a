// PCBOARD.SYS's fields by name: where each starts in the file, in the older
// and in the newer layout, for its reader, the sysop keys and the status
// line that mirror flags into it, and the write-back at shutdown.
#pragma once

#include <cstddef>

namespace door::pcboard {

// Both layouts open with four flag words ("-1" on, " 0" off) and the sysop
// flag's character.
constexpr size_t displayFlag = 0;
constexpr size_t printerFlag = 2;
constexpr size_t pageBellFlag = 4;
constexpr size_t callerAlarmFlag = 6;
constexpr size_t sysopFlag = 8;
// The bytes that are all blank when the file names nobody.
constexpr size_t nobodyFirst = 9, nobodyEnd = 29;
// A colon here (the logon time's) marks the newer layout.
constexpr size_t newerLayoutMark = 114;
constexpr size_t shortestOld = 128, shortestNew = 129;

// The older layout.
namespace old {
constexpr size_t baudText = 10, baudWidth = 4;
constexpr size_t fullName = 14;
constexpr size_t firstName = 41;
constexpr size_t colour = 56;  // a word; 0037h when the caller was never asked
constexpr size_t recordNumber = 70;
constexpr size_t secondsAllowed = 76;  // a Microsoft Binary Format single
constexpr size_t logonTime = 84;
constexpr size_t timeCredit = 119;
constexpr size_t errorCorrected = 125;
}  // namespace old

// The newer layout.
namespace newer {
constexpr size_t errorCorrected = 9;
constexpr size_t graphics = 11;  // '7' when the caller was never asked
constexpr size_t dteText = 13;
constexpr size_t baudText = 18;
constexpr size_t recordNumber = 23;
constexpr size_t firstName = 25;
constexpr size_t logonTime = 56;
constexpr size_t timeCredit = 78;
constexpr size_t fullName = 84;
constexpr size_t minutesLeft = 109;
constexpr size_t node = 111;  // FFh: the node is the word at the file's end
constexpr size_t eventTime = 112;
constexpr size_t eventActive = 117;
constexpr size_t eventSlides = 119;
constexpr size_t comPort = 125;  // a digit
constexpr size_t ansi = 128;
}  // namespace newer

// Widths of the text fields.
constexpr size_t nameWidth = 25, firstNameWidth = 15, timeWidth = 5, speedWidth = 5;

}  // namespace door::pcboard
