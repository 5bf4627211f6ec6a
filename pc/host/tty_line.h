// The caller behind a serial device (a port, a USB adapter, a modem on one):
// the device in raw mode at the speed and character format it already has,
// DTR and RTS driven and DCD, CTS and DSR read with the modem-control ioctls
// (tty_ioctl(4): TIOCMBIS, TIOCMBIC, TIOCMGET). A device without modem lines,
// such as a pseudo-terminal, reads as carrier, CTS and DSR up. The device's
// modes come back at the end.
#pragma once

#include <memory>
#include <string>

#include "pc/host/stream_line.h"
#include "pc/host/unique_fd.h"

namespace pc::host {

class TtyLine final : public StreamLine {
 public:
  // The device at path, or null with the reason in error.
  static std::unique_ptr<TtyLine> open(const std::string& path, std::string& error);
  explicit TtyLine(UniqueFd device);
  ~TtyLine() override;

  bool carrier() const override;
  bool clearToSend() const override;
  bool dataSetReady() const override;
  // The device's own three, not the stream's.
  uint8_t modemSignals() const override { return Line::modemSignals(); }
  // Only a change is passed on: the device was opened with DTR and RTS up,
  // and a caller already on the line stays there until DTR really drops.
  void setDataTerminalReady(bool on) override;
  void setRequestToSend(bool on) override;
  void service() override;

 private:
  void readModemLines();
  void drive(int line, bool on);

  RawTerminal terminal_;
  int modemLines_ = 0;  // TIOCM_* bits last read
  bool dataTerminalReady_ = false;
  bool requestToSend_ = false;
};

}  // namespace pc::host
