// Adjustments to what curses believes of the terminal, kept apart because
// they need <term.h>, whose capability macros (lines, columns, bell...) would
// clash with ordinary names elsewhere.
#pragma once

namespace pc::host {

// Keeps curses from repeating a character with REP (ECMA-48 8.3.103): some
// terminals leave the cursor in the wrong place after a repeat that ends just
// short of the right margin, which misplaces the next cell or scrolls the
// screen. Acts on the current curses screen.
void avoidRepeatSequences();

}  // namespace pc::host
