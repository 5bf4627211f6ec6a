// The serial-device line: termios raw mode and the modem-control ioctls.
#include "pc/host/tty_line.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <cerrno>
#include <cstring>

namespace pc::host {
namespace {

constexpr int inputLines = TIOCM_CAR | TIOCM_CTS | TIOCM_DSR;

StreamEnds ownedBy(UniqueFd& device) {
  int fd = device.release();
  return {fd, fd, true};
}

}  // namespace

std::unique_ptr<TtyLine> TtyLine::open(const std::string& path, std::string& error) {
  UniqueFd device(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!device) {
    error = std::string("cannot open: ") + std::strerror(errno);
    return nullptr;
  }
  termios modes;
  if (tcgetattr(device.get(), &modes) != 0) {
    error = "not a serial device";
    return nullptr;
  }
  return std::make_unique<TtyLine>(std::move(device));
}

// The device's modem lines rise and fall with the modem, outside the line's
// calls, and the UART must see them at every look: the line does not count
// its changes.
TtyLine::TtyLine(UniqueFd device) : StreamLine(ownedBy(device)), terminal_(inFd()) {
  countChanges(false);
  readModemLines();
}

// The modes go back while the device is still open.
TtyLine::~TtyLine() = default;

bool TtyLine::carrier() const {
  return StreamLine::carrier() && (modemLines_ & TIOCM_CAR);
}

bool TtyLine::clearToSend() const {
  return StreamLine::clearToSend() && (modemLines_ & TIOCM_CTS);
}

bool TtyLine::dataSetReady() const {
  return StreamLine::dataSetReady() && (modemLines_ & TIOCM_DSR);
}

void TtyLine::setDataTerminalReady(bool on) {
  if (on != dataTerminalReady_) drive(TIOCM_DTR, on);
  dataTerminalReady_ = on;
}

// The modem pauses when the pin falls; what the device already holds waits
// here too, as on any line.
void TtyLine::setRequestToSend(bool on) {
  if (on != requestToSend_) drive(TIOCM_RTS, on);
  requestToSend_ = on;
  StreamLine::setRequestToSend(on);
}

void TtyLine::service() {
  StreamLine::service();
  readModemLines();
}

void TtyLine::readModemLines() {
  int bits = 0;
  if (ioctl(inFd(), TIOCMGET, &bits) == 0) {
    modemLines_ = bits;
  } else if (errno == ENOTTY || errno == EINVAL) {
    modemLines_ = inputLines;  // no modem lines to read
  }
}

void TtyLine::drive(int line, bool on) {
  ioctl(inFd(), on ? TIOCMBIS : TIOCMBIC, &line);
}

}  // namespace pc::host
