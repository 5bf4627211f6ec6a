// Descriptor settings a line changes for the length of a call and puts back
// at the end: the non-blocking flag (shared with every process holding the
// same open file, such as the BBS host that handed the descriptor over) and a
// terminal's modes.
#pragma once

#include <termios.h>

#include <optional>

namespace pc::host {

// O_NONBLOCK on for the guard's lifetime; the file status flags come back as
// they were.
class NonBlocking {
 public:
  explicit NonBlocking(int fd);
  ~NonBlocking();
  NonBlocking(const NonBlocking&) = delete;
  NonBlocking& operator=(const NonBlocking&) = delete;

 private:
  int fd_;
  int savedFlags_;  // -1 when they could not be read
};

// A terminal in raw mode for the guard's lifetime: no line editing, echo,
// signal keys, flow-control characters or output processing (termios(3),
// cfmakeraw), but the speed and character format it already had. The modes
// come back as they were; nothing happens on a descriptor that is not a
// terminal.
class RawTerminal {
 public:
  explicit RawTerminal(int fd);
  ~RawTerminal();
  RawTerminal(const RawTerminal&) = delete;
  RawTerminal& operator=(const RawTerminal&) = delete;

  bool isTerminal() const { return saved_.has_value(); }

 private:
  int fd_;
  std::optional<termios> saved_;
};

// The modes of raw, with the control flags (speed, size, parity, stop bits)
// left alone.
termios rawModes(const termios& modes);

}  // namespace pc::host
