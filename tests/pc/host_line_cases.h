// What the tests of the Linux lines share: names for their tables of cases,
// telnet's bytes written out, byte patterns, SIGPIPE ignored as the real
// process has it, and a caller who writes on a thread of its own.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>

#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <thread>

#include "pc/host/stream_line.h"

namespace pc_test {

// The most a line holds of the caller's input, and of the door's output.
inline constexpr size_t bound = pc::host::StreamLine::bufferBound;
inline constexpr size_t outputBound = pc::host::StreamLine::outputBound;

// A case of a table by its name, in gtest's messages.
template <class Case>
requires requires(const Case& c) {
  c.name;
}
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

// Telnet bytes (RFC 854) for writing expectations out.
#define TN_IAC "\xFF"
#define TN_WILL "\xFB"
#define TN_WONT "\xFC"
#define TN_DO "\xFD"
#define TN_DONT "\xFE"
#define TN_SB "\xFA"
#define TN_SE "\xF0"
#define TN_NOP "\xF1"
#define TN_BINARY "\x00"
#define TN_ECHO "\x01"
#define TN_SGA "\x03"
#define TN_TTYPE "\x18"
#define TN_NAWS "\x1F"
#define TN_COMPRESS2 "\x56"

inline std::string allByteValues() {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += char(i);
  return bytes;
}

// A byte pattern that is plain data to telnet too: no IAC, no CR.
inline char patternByte(size_t i) {
  return char('a' + i % 26);
}

// SIGPIPE ignored for the length of a test, as the real process has it.
class IgnoreSigpipe {
 public:
  IgnoreSigpipe() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previous_);
  }
  ~IgnoreSigpipe() { sigaction(SIGPIPE, &previous_, nullptr); }

 private:
  struct sigaction previous_ {};
};

// A caller writing on a thread of its own, blocking, while the test services
// the line. However the test ends, the writer stops (a shut socket fails its
// write) and is joined.
class BackgroundWriter {
 public:
  BackgroundWriter(int fd, std::function<void()> writes) : fd_(fd) {
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    thread_ = std::thread(std::move(writes));
  }
  ~BackgroundWriter() {
    shutdown(fd_, SHUT_RDWR);
    thread_.join();
  }
  BackgroundWriter(const BackgroundWriter&) = delete;
  BackgroundWriter& operator=(const BackgroundWriter&) = delete;

 private:
  int fd_;
  std::thread thread_;
};

// What the telnet line says first: it will echo and suppress go-ahead, and
// asks for binary both ways.
inline const std::string telnetOpening(TN_IAC TN_WILL TN_ECHO TN_IAC TN_WILL TN_SGA TN_IAC TN_DO
                                           TN_SGA TN_IAC TN_WILL TN_BINARY TN_IAC TN_DO TN_BINARY,
                                       15);

}  // namespace pc_test
