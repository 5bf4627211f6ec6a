// The door's way in and out: doorStart reads the drop file, settles a local
// login or the port, opens the serial side and hooks the door's interrupt
// vectors; doorShutdown shows the leaving text and gives everything back.
#pragma once

#include <cstdint>

namespace door {

// dropFilePath is upper-cased in place. 0, or a failure code: 1 drop file
// cannot be opened, 2 cannot be read, 3 no known drop file, 4 the drop file
// names a line handle that is not open (callerInfo.commHandle), 6 port
// setting malformed, 7 driver missing, 9 no memory.
constexpr uint16_t handleNotOpen = 4;
uint16_t doorStart(char* dropFilePath, const char* option);
void doorShutdown();

// The leaving texts shown when a program installs none, by exitReason.
extern const char* const defaultLeavingTexts[6];

}  // namespace door
