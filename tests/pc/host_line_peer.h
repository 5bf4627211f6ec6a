// The far end of a host line in tests: the caller's side of a socket pair, a
// pipe or a pseudo-terminal, read and written directly, and a line serviced
// the way the machine services it, with a generous deadline as a hang guard.
#pragma once

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/host/unique_fd.h"
#include "pc/line.h"

namespace pc_test {

// How long a test waits for something that should happen at once.
constexpr std::chrono::seconds hangGuard{10};

struct SocketPair {
  pc::host::UniqueFd line;    // handed to the line under test
  pc::host::UniqueFd caller;  // the test's end
};

inline SocketPair makeSocketPair() {
  int fds[2] = {-1, -1};
  socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds);
  return {pc::host::UniqueFd(fds[0]), pc::host::UniqueFd(fds[1])};
}

// A TCP connection over the loopback: the line's end as accepted, the
// caller's end with a receive buffer of callerBuffer bytes (a caller whose
// terminal holds little), the system's own sizes everywhere else.
inline SocketPair makeTcpPair(int callerBuffer) {
  pc::host::UniqueFd listener(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof at;
  if (bind(listener.get(), reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
      listen(listener.get(), 1) != 0 ||
      getsockname(listener.get(), reinterpret_cast<sockaddr*>(&at), &length) != 0) {
    return {};
  }
  pc::host::UniqueFd caller(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  setsockopt(caller.get(), SOL_SOCKET, SO_RCVBUF, &callerBuffer, sizeof callerBuffer);
  if (connect(caller.get(), reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) return {};
  return {pc::host::UniqueFd(accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC)),
          std::move(caller)};
}

inline void setNonBlocking(int fd) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Everything the caller's end holds now, without waiting.
inline std::string readNow(int fd) {
  std::string bytes;
  char chunk[4096];
  for (pollfd p{fd, POLLIN, 0}; poll(&p, 1, 0) == 1;) {
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n <= 0) break;
    bytes.append(chunk, size_t(n));
  }
  return bytes;
}

// Reads until want bytes came or the guard runs out.
inline std::string readBytes(int fd, size_t want) {
  std::string bytes;
  auto deadline = std::chrono::steady_clock::now() + hangGuard;
  while (bytes.size() < want && std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char chunk[4096];
    ssize_t n = read(fd, chunk, std::min(sizeof chunk, want - bytes.size()));
    if (n <= 0) break;
    bytes.append(chunk, size_t(n));
  }
  return bytes;
}

inline void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n <= 0) return;
    bytes.remove_prefix(size_t(n));
  }
}

// Services the line as the machine does (waiting on its descriptors) until
// done() holds; whether it did before the guard ran out.
inline bool serviceUntil(pc::Line& line, const std::function<bool()>& done) {
  auto deadline = std::chrono::steady_clock::now() + hangGuard;
  line.service();
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::vector<pollfd> fds;
    line.addFds(fds);
    poll(fds.data(), fds.size(), 100);
    line.service();
  }
  return true;
}

// Everything received once the line has what it was sent (want bytes).
inline std::string receiveBytes(pc::Line& line, size_t want) {
  std::string bytes;
  serviceUntil(line, [&] {
    uint8_t chunk[256];
    size_t n;
    while ((n = line.receive(chunk, sizeof chunk)) > 0) bytes.append(chunk, chunk + n);
    return bytes.size() >= want || !line.carrier();
  });
  return bytes;
}

inline size_t sendText(pc::Line& line, std::string_view text) {
  return line.send(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// Sends byte after byte, in chunks, until the line holds the door back (no
// room); how many it took. A line that never holds back stops at the guard.
inline size_t sendUntilHeldBack(pc::Line& line, uint8_t byte) {
  constexpr size_t guard = size_t(256) << 20;
  std::vector<uint8_t> chunk(256, byte);
  size_t taken = 0;
  while (line.room() > 0 && taken < guard) taken += line.send(chunk.data(), chunk.size());
  return taken;
}

// What reaches the caller's end while the line is serviced, until want bytes
// came.
inline std::string drainCaller(int fd, pc::Line& line, size_t want) {
  std::string bytes;
  serviceUntil(line, [&] {
    bytes += readNow(fd);
    return bytes.size() >= want;
  });
  return bytes;
}

}  // namespace pc_test
