#include "door/serial/serial_hooks.h"

namespace door {

SerialHooks serialHooks;

void hookByteReceived() {
  if (serialHooks.byteReceived) serialHooks.byteReceived();
}

uint16_t hookKeyIs(uint16_t key) {
  return serialHooks.keyIs ? serialHooks.keyIs(key) : 0;
}

}  // namespace door
