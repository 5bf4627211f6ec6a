// Wiring an unwired port to the descriptor a DOOR32.SYS names.
#include "pc/host/inherited_wiring.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "pc/host/line_config.h"
#include "pc/machine.h"

namespace pc::host {
namespace {

// A telnet connection is a socket; raw bytes come on a socket or a
// terminal (a serial device, or a pseudo-terminal a host bridges the caller
// through). A file, a pipe or /dev/null is no caller's line.
bool carries(int fd, InheritedLineKind kind) {
  struct stat st;
  if (fstat(fd, &st) != 0) return true;  // not open: openInheritedLine says so
  if (S_ISSOCK(st.st_mode)) return true;
  return kind == InheritedLineKind::raw && isatty(fd);
}

}  // namespace

InheritedWiring::InheritedWiring(std::array<Uart*, 4> uarts, std::array<const Line*, 4> wiredLines,
                                 CallerCharset charset)
    : uarts_(uarts), wiredLines_(wiredLines), charset_(charset) {}

WiringResult InheritedWiring::wireInherited(uint16_t port, int fd, InheritedLineKind kind) {
  if (port < 1 || port > uarts_.size()) return WiringResult::kept;
  const size_t index = port - 1u;
  if (wiredLines_[index] || lines_[index] || !uarts_[index]) return WiringResult::kept;
  if (!carries(fd, kind)) return WiringResult::notALine;
  std::string problem;
  std::unique_ptr<Line> line =
      openInheritedLine(fd, kind == InheritedLineKind::telnet, problem, charset_);
  if (!line) return WiringResult::notOpen;
  uarts_[index]->attachLine(line.get());
  lines_[index] = std::move(line);
  machine().setModemPossible(index, false);  // a socket: nothing to hang up but itself
  return WiringResult::wired;
}

bool InheritedWiring::hasLine(uint16_t port) const {
  if (port < 1 || port > uarts_.size()) return false;
  return wiredLines_[port - 1u] || lines_[port - 1u];
}

}  // namespace pc::host
