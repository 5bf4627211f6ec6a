// The serial side's calls into the layers above, through the hooks the start-up installs.
#include "door/serial/serial_hooks.h"

#include "door/bbs/door_state.h"

namespace door {

void hookByteReceived() {
  if (doorState.serialHooks.byteReceived) doorState.serialHooks.byteReceived();
}

uint16_t hookKeyIs(uint16_t key) {
  return doorState.serialHooks.keyIs ? doorState.serialHooks.keyIs(key) : 0;
}

}  // namespace door
