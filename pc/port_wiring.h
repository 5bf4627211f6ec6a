// Wiring a serial port to a line the door learns of only from its drop file:
// a BBS host that hands a native door the caller's connection as an
// inherited descriptor names it there. The door hands the fact down; the host
// side (pc/host) does the wiring, and a machine without one keeps its ports
// as they are.
#pragma once

#include <cstdint>

#include "pc/machine.h"

namespace pc {

enum class InheritedLineKind : uint8_t {
  telnet,  // a telnet connection
  raw,     // bytes as they are: a serial device or a plain socket
};

enum class WiringResult : uint8_t {
  wired,     // the port's line is now the descriptor
  kept,      // the port had a line already (or there is no host to wire)
  notOpen,   // the descriptor is not open
  notALine,  // open, but no line of that kind: not a socket for telnet, no socket or
             // terminal for raw bytes
};

// The host side's seam.
class PortWiring {
 public:
  virtual ~PortWiring() = default;
  // COM port 1 to 4 onto descriptor fd, unless a line is behind it already.
  virtual WiringResult wireInherited(uint16_t port, int fd, InheritedLineKind kind) = 0;
  // Whether COM port 1 to 4 has a line behind it, the environment's or a
  // drop file's; a port beyond COM4 has none.
  virtual bool hasLine(uint16_t port) const = 0;
};

// Whether a port has a line, through the current machine's wiring; a
// machine without one (a test's) has lines wherever its UARTs say.
inline bool portHasLine(uint16_t port) {
  PortWiring* wiring = machine().portWiring();
  return wiring ? wiring->hasLine(port) : true;
}

// Through the current machine's wiring.
inline WiringResult wireInheritedLine(uint16_t port, int fd, InheritedLineKind kind) {
  PortWiring* wiring = machine().portWiring();
  return wiring ? wiring->wireInherited(port, fd, kind) : WiringResult::kept;
}

}  // namespace pc
