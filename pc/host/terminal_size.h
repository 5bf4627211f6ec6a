// Whether the sysop's terminal can hold the local screen: 80 columns and 25
// rows, the window's 23 and the status line's two. A smaller one cuts the
// status line off; the door still plays, and the sysop is told why.
#pragma once

#include <string>

namespace pc::host {

constexpr int localScreenRows = 25;
constexpr int localScreenColumns = 80;

// The sysop's line for a terminal of that size, or empty when it is big
// enough.
std::string smallTerminalWarning(int rows, int columns);

// The same for the terminal on fd; empty when its size cannot be read.
std::string smallTerminalWarningFor(int fd);

}  // namespace pc::host
