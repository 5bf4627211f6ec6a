// The sysop's function and Alt keys during a call: status pages, the DOS
// shell, sending the caller back, the local display, the BBS's flags and
// the chat with the caller. The key poll hands every local extended key
// here before anything else sees it.
#pragma once

#include <cstdint>

namespace door {

// An extended key (scan code in the high byte, 0 in the low byte); true
// when the key was taken, false when it goes on to the door.
bool sysopKey(uint16_t key);

// F10's chat, until the sysop presses ESC or the door is ending.
void sysopChat();

}  // namespace door
