// The connect line: the door's own TCP connection back to its BBS host.
#include "pc/host/connect_line.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace pc::host {
namespace {

using Clock = std::chrono::steady_clock;

std::string systemError(const char* what, int error) {
  return std::string(what) + ": " + std::strerror(error);
}

// Waits for a non-blocking connect to end by the deadline; 0 when it
// connected, else the error (ETIMEDOUT when the time ran out).
int connectResult(int fd, Clock::time_point deadline) {
  pollfd waiting{fd, POLLOUT, 0};
  for (;;) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return ETIMEDOUT;
    int ready = poll(&waiting, 1, int(left.count()));
    if (ready > 0) break;
    if (ready < 0 && errno != EINTR) return errno;
  }
  int error = 0;
  socklen_t length = sizeof error;
  getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
  return error;
}

// A socket connected to one of the addresses, in order, by the deadline; the
// last reason when none answers.
UniqueFd connectToFirst(const addrinfo* addresses, Clock::time_point deadline, std::string& error) {
  for (const addrinfo* a = addresses; a; a = a->ai_next) {
    UniqueFd fd(
        socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol));
    if (!fd) {
      error = systemError("cannot make a socket", errno);
      continue;
    }
    int failed = connect(fd.get(), a->ai_addr, a->ai_addrlen) == 0 ? 0 : errno;
    if (failed == EINPROGRESS) failed = connectResult(fd.get(), deadline);
    if (failed == 0) return fd;
    error = systemError("cannot connect", failed);
  }
  return UniqueFd();
}

}  // namespace

UniqueFd dialHost(const std::string& host, uint16_t port, std::string& error,
                  std::chrono::milliseconds timeout) {
  Clock::time_point deadline = Clock::now() + timeout;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* addresses = nullptr;
  int failed = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &addresses);
  if (failed != 0) {
    error = "unknown host " + host + ": " + gai_strerror(failed);
    return UniqueFd();
  }
  UniqueFd fd = connectToFirst(addresses, deadline, error);
  freeaddrinfo(addresses);
  return fd;
}

}  // namespace pc::host
