// A whole visit of quizdoor on the simulated PC: JOHN DOE at the BBS's own
// keyboard or calling on COM1, with the door's files in the scratch
// directory, the caller's keys typed or arriving on the line on a schedule,
// the door run to its end. A harness replaces one file.
#pragma once

#include <string>
#include <string_view>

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

}  // namespace qvxfuzz
