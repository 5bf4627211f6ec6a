// Descriptor settings taken for a call and put back at its end.
#include "pc/host/descriptor_mode.h"

#include <fcntl.h>

namespace pc::host {

NonBlocking::NonBlocking(int fd) : fd_(fd), savedFlags_(fcntl(fd, F_GETFL)) {
  if (savedFlags_ != -1) fcntl(fd_, F_SETFL, savedFlags_ | O_NONBLOCK);
}

NonBlocking::~NonBlocking() {
  if (savedFlags_ != -1) fcntl(fd_, F_SETFL, savedFlags_);
}

termios rawModes(const termios& modes) {
  termios raw = modes;
  raw.c_iflag &=
      ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  raw.c_oflag &= ~tcflag_t(OPOST);
  raw.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag |= CREAD;
  // A read takes what is there; with O_NONBLOCK an empty one fails with
  // EAGAIN, so that a read of 0 bytes means the line hung up.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

RawTerminal::RawTerminal(int fd) : fd_(fd) {
  termios modes;
  if (tcgetattr(fd_, &modes) != 0) return;
  saved_ = modes;
  termios raw = rawModes(modes);
  tcsetattr(fd_, TCSANOW, &raw);
}

RawTerminal::~RawTerminal() {
  if (saved_) tcsetattr(fd_, TCSANOW, &*saved_);
}

}  // namespace pc::host
