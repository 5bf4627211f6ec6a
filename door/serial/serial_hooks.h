// What the serial side calls in the layers above it, installed by the door's
// start-up: the receive side restarts the caller's idle count, and the
// serial waits poll the keys (the caller's Ctrl-K among them).
#pragma once

#include <cstdint>

namespace door {

struct SerialHooks {
  void (*byteReceived)() = nullptr;
  uint16_t (*keyIs)(uint16_t key) = nullptr;  // 1 when the next key is key
};
extern SerialHooks serialHooks;

// The hooks as the serial side calls them; each does nothing when unset.
void hookByteReceived();
uint16_t hookKeyIs(uint16_t key);

}  // namespace door
