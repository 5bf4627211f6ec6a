// The codes with which the door's start gives up, shared by the drop-file
// readers, the port setting and doorStart; 0 is a door that started.
#pragma once

#include <cstdint>

namespace door {

constexpr uint16_t startedOk = 0;
constexpr uint16_t dropFileNotOpened = 1;
constexpr uint16_t dropFileNotRead = 2;  // cannot be read, too short, or names nobody
constexpr uint16_t noKnownDropFile = 3;
constexpr uint16_t handleNotOpen = 4;  // DOOR32.SYS names a line that is not open
constexpr uint16_t portSettingMalformed = 6;
constexpr uint16_t driverMissing = 7;
constexpr uint16_t outOfMemory = 9;

}  // namespace door
