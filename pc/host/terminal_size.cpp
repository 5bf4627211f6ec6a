// The sysop's terminal against the local screen's 80 by 25.
#include "pc/host/terminal_size.h"

#include <sys/ioctl.h>

namespace pc::host {

std::string smallTerminalWarning(int rows, int columns) {
  const bool short_ = rows < localScreenRows, narrow = columns < localScreenColumns;
  if (!short_ && !narrow) return "";
  std::string lost = short_ ? "the status line's last row (ALT-H=Help)" : "";
  if (narrow) lost += std::string(short_ ? " and " : "") + "the screen's right-hand columns";
  return "quizdoor: the terminal is " + std::to_string(columns) + "x" + std::to_string(rows) +
         ", smaller than the local screen's 80x25, so " + lost +
         " will not show; make the terminal at least 80 columns by 25 rows";
}

std::string smallTerminalWarningFor(int fd) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return "";
  return smallTerminalWarning(size.ws_row, size.ws_col);
}

}  // namespace pc::host
