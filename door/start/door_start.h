// The door's way in and out: doorStart reads the drop file, settles a local
// login or the port, opens the serial side and hooks the door's interrupt
// vectors; doorShutdown shows the leaving text and gives everything back.
#pragma once

#include <cstdint>

#include "door/bbs/start_codes.h"

namespace door {

// dropFilePath is upper-cased in place. startedOk, or a failure code of
// door/bbs/start_codes.h (handleNotOpen names callerInfo.commHandle).
uint16_t doorStart(char* dropFilePath, const char* option);
void doorShutdown();

// The leaving texts shown when a program installs none, by exitReason.
extern const char* const defaultLeavingTexts[6];

}  // namespace door
