// Wiring an unwired port to the descriptor a DOOR32.SYS names.
#include "pc/host/inherited_wiring.h"

#include <string>

#include "pc/host/line_config.h"
#include "pc/machine.h"

namespace pc::host {

InheritedWiring::InheritedWiring(std::array<Uart*, 4> uarts, std::array<const Line*, 4> wiredLines,
                                 CallerCharset charset)
    : uarts_(uarts), wiredLines_(wiredLines), charset_(charset) {}

WiringResult InheritedWiring::wireInherited(uint16_t port, int fd, InheritedLineKind kind) {
  if (port < 1 || port > uarts_.size()) return WiringResult::kept;
  const size_t index = port - 1u;
  if (wiredLines_[index] || lines_[index] || !uarts_[index]) return WiringResult::kept;
  std::string problem;
  std::unique_ptr<Line> line =
      openInheritedLine(fd, kind == InheritedLineKind::telnet, problem, charset_);
  if (!line) return WiringResult::notOpen;
  uarts_[index]->attachLine(line.get());
  lines_[index] = std::move(line);
  machine().setModemPossible(index, false);  // a socket: nothing to hang up but itself
  return WiringResult::wired;
}

}  // namespace pc::host
