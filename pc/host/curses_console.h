// The sysop's local screen and keyboard on a terminal, through ncursesw:
// the video cells drawn with their code page 437 glyphs and colours, keys
// decoded into BIOS key codes.
#pragma once

#include <cstdio>
#include <memory>

#include "pc/local_console.h"

namespace pc::host {

// A console on the terminal behind `in` and `out`; nullptr when curses cannot
// drive it (TERM unset or unknown). Sets the character type locale from the
// environment, so that a UTF-8 terminal gets the real glyphs. The terminal is
// put back as it was when the console is destroyed.
std::unique_ptr<LocalConsole> makeTerminalConsole(FILE* in, FILE* out);

// A console on the process's controlling terminal (/dev/tty), whatever
// standard input and output are; nullptr without one.
std::unique_ptr<LocalConsole> makeTtyConsole();

}  // namespace pc::host
