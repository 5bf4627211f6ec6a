// The caller's port together with the door's interrupt vectors: opening the
// port hooks the clock tick, the screen hooks and Ctrl-Break, and installs
// the serial side's hooks into the terminal; closing gives them all back. In
// every port mode, a local login included.
#pragma once

#include <cstdint>

namespace door {

void openDoorPort(uint16_t portNumber);
void closeDoorPort();

}  // namespace door
