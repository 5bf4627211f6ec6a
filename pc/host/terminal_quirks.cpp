// Capability strings of the current terminal, changed in curses' own copy.
#include "pc/host/terminal_quirks.h"

#include <curses.h>
#include <term.h>

namespace pc::host {

void avoidRepeatSequences() {
  if (cur_term) repeat_char = nullptr;
}

}  // namespace pc::host
