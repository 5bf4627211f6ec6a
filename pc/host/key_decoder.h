// Keys from the sysop's terminal turned into BIOS key codes (scan code << 8
// | ASCII). The console reads what curses reports; everything after that is
// here, free of any terminal, so that it can be tried key by key.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "pc/local_console.h"

namespace pc::host {

// One input as the console hands it on: a curses KEY_ code, a byte of code
// page 437 (typed characters already mapped to it), or metaBit | a byte for a
// character typed with a meta key that sets the eighth bit.
constexpr int metaBit = 0x10000;

// The BIOS key of one input; 0 when it is no key (Ctrl-C is Ctrl-Break, not a
// key; codes curses knows and the PC has no key for).
uint16_t decodeCursesKey(int input);

// The key of an escape sequence that curses left undecoded: the bytes after
// ESC, such as "[A" or "OP" or "[15~". 0 when the sequence names no key the
// PC has; modifiers ("[1;5A") are ignored.
uint16_t decodeEscapeSequence(std::string_view afterEsc);

// The keys of the inputs read in one go. ESC directly followed by a letter is
// Alt and that letter; ESC followed by the rest of a cursor or function key
// sequence is that key; ESC on its own is the Esc key; Ctrl-C sets ctrlBreak.
ConsoleInput decodeCursesInput(std::span<const int> inputs);

}  // namespace pc::host
