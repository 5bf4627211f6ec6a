// The host's side of wiring a port to a descriptor the drop file names: a
// port that the environment left unwired gets a telnet or raw line on the
// inherited descriptor behind its UART; a port the environment wired keeps
// its line. The lines made here belong to this object. The line goes behind
// the UART alone: an int 14h driver keeps the lines it was installed with.
#pragma once

#include <array>
#include <memory>

#include "pc/host/caller_charset.h"
#include "pc/line.h"
#include "pc/port_wiring.h"
#include "pc/uart.h"

namespace pc::host {

class InheritedWiring final : public PortWiring {
 public:
  // The UARTs of COM1 to COM4 and the lines the environment put behind them
  // (null where unwired); all must outlive this object's use.
  // Its lines speak the caller's character set, as the environment's do.
  InheritedWiring(std::array<Uart*, 4> uarts, std::array<const Line*, 4> wiredLines,
                  CallerCharset charset = CallerCharset::cp437);

  WiringResult wireInherited(uint16_t port, int fd, InheritedLineKind kind) override;
  bool hasLine(uint16_t port) const override;

 private:
  std::array<Uart*, 4> uarts_;
  std::array<const Line*, 4> wiredLines_;
  std::array<std::unique_ptr<Line>, 4> lines_;
  CallerCharset charset_;
};

}  // namespace pc::host
