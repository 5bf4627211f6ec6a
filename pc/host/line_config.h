// The serial ports of the real process, as the environment wires them:
// QVX_COM1 to QVX_COM4 each name the line behind that port,
//   stdio             the standard streams, raw
//   fd:N              a telnet connection on inherited descriptor N
//   fd:N:raw          a connection on descriptor N without telnet
//   tty:PATH          a serial device
//   listen:[HOST:]PORT  one telnet caller on a TCP port (host 127.0.0.1)
//   connect:HOST:PORT   a telnet connection the door makes to the BBS host
//   connect:HOST:PORT:raw  the same without telnet
// QVX_UART=8250 (or 16450) makes the UARTs chips without a FIFO (16550A
// otherwise), and QVX_FOSSIL=1 and QVX_DIGI=1 install those int 14h drivers.
// QVX_CHARSET=utf8 speaks UTF-8 to the caller, auto asks the caller's
// terminal, cp437 (or unset) sends the door's bytes as they are.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "pc/host/caller_charset.h"
#include "pc/line.h"
#include "pc/uart.h"

namespace pc::host {

enum class LineKind { none, stdio, telnetFd, rawFd, tty, listen, connectTelnet, connectRaw };

// The setting of one port: the line behind it, as QVX_COMn names it.
struct LineSetting {
  LineKind kind = LineKind::none;
  int fd = -1;        // telnetFd, rawFd
  std::string path;   // tty
  std::string host;   // listen, connect
  uint16_t port = 0;  // listen (0 lets the system pick one), connect
  bool operator==(const LineSetting&) const = default;
};

struct LineWiring {
  std::array<LineSetting, 4> com;  // COM1 to COM4
  UartChip chip = UartChip::uart16550A;
  bool fossil = false;
  bool digi = false;
  CallerCharset charset = CallerCharset::cp437;  // of every caller's line
};

// The wiring, or the first thing wrong with it in error, as
// "QVX_COM2: fd:x: not a descriptor number". Only the text is read: no
// descriptor or device is looked at.
LineWiring parseLineWiring(const std::map<std::string, std::string>& environment,
                           std::string& error);

// Whether a port is wired to the standard streams, which the door then must
// leave to the caller.
bool wiredToStdio(const std::map<std::string, std::string>& environment);

// The lines behind COM1 to COM4 (null where nothing is wired), or the first
// that cannot be opened in error, as "QVX_COM1: fd:7: descriptor 7 is not
// open". Descriptors are checked before anything is opened, so that a device
// or socket opened for one port cannot pass for a descriptor named by
// another. Every line reaches its caller through a CallerLine in the
// wiring's character set. A line owns its descriptor from here on: a failure closes those of
// the lines opened before it.
std::array<std::unique_ptr<Line>, 4> openLines(const LineWiring& wiring, std::string& error);

// A line on a descriptor the process inherited, as fd:N (telnet) or
// fd:N:raw wire it: kept from the door's child programs. Null when the
// descriptor is not open, with error as "descriptor 7 is not open".
std::unique_ptr<Line> openInheritedLine(int fd, bool telnet, std::string& error,
                                        CallerCharset charset = CallerCharset::cp437);

// Whether a modem may be on the line: a serial device may have one, and so
// may a port with nothing wired, as on a PC; a socket or a stream has none.
bool modemPossibleOn(const LineSetting& setting);

// The standard resources of COM1 to COM4.
struct ComResources {
  uint16_t base;
  int irq;
};
constexpr std::array<ComResources, 4> comResources = {{
    {0x3F8, 4},
    {0x2F8, 3},
    {0x3E8, 4},
    {0x2E8, 3},
}};

}  // namespace pc::host
