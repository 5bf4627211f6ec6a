// The codes with which the door's start gives up, shared by the drop-file
// readers, the port setting and doorStart; 0 is a door that started. Beside
// the code, startFault keeps what the sysop is told about it.
#pragma once

#include <cstdint>
#include <string>

namespace door {

constexpr uint16_t startedOk = 0;
constexpr uint16_t dropFileNotOpened = 1;
constexpr uint16_t dropFileNotRead = 2;  // cannot be read, too short, or names nobody
constexpr uint16_t noKnownDropFile = 3;
constexpr uint16_t handleNotOpen = 4;  // DOOR32.SYS names a line that is not open
constexpr uint16_t portNotWired = 5;   // the port named has no line behind it
constexpr uint16_t portSettingMalformed = 6;
constexpr uint16_t driverMissing = 7;
constexpr uint16_t nobodyAtTheConsole = 8;  // a local login on a door without a local screen
constexpr uint16_t outOfMemory = 9;
constexpr uint16_t handleMissing = 10;    // DOOR32.SYS names no handle (-1): no line handed over
constexpr uint16_t handleMalformed = 11;  // DOOR32.SYS's handle is not a descriptor number
constexpr uint16_t handleNotALine = 12;   // open, but not the kind of line its comm type says

// What the start found beside its code.
struct StartFault {
  int osError = 0;               // errno of a drop file that could not be opened
  unsigned linesRead = 0;        // lines of a drop file too short for its kind
  unsigned linesNeeded = 0;      // the lines a drop file of its kind must have
  uint16_t port = 0;             // the COM port without a line behind it (1 for COM1)
  bool portFromSetting = false;  // the port setting, not the drop file, chose that port
  std::string handleText;        // DOOR32.SYS's handle line as it stands
};

}  // namespace door
