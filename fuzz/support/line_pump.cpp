/*
 * Moves bytes both ways through a host line by turns on one thread: the caller writes, the door
 * receives and sends, the caller reads, with the line serviced before each side takes its bytes.
 * Only a row of idle rounds ends the loop, so bytes still under way after the last send get their
 * chance to arrive.
 */
#include "fuzz/support/line_pump.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "pc/host/unique_fd.h"

namespace qvxfuzz {
namespace {

// Rounds in a row without a byte moving after which the line counts as
// stuck.
constexpr int idleRoundsLimit = 64;
constexpr size_t chunkSize = 4096;

}  // namespace

PumpResult pumpLine(LineMaker make, std::string_view callerSends, std::string_view doorSends) {
  int fds[2] = {-1, -1};
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return {};
  pc::host::UniqueFd caller(fds[1]);
  // One thread plays both ends, so a blocking write to a full socket or read from an empty one
  // would hang the pump.
  fcntl(caller.get(), F_SETFL, fcntl(caller.get(), F_GETFL) | O_NONBLOCK);
  std::unique_ptr<pc::host::StreamLine> line = make(fds[0]);

  PumpResult result;
  size_t written = 0, sent = 0;
  for (int idle = 0; idle < idleRoundsLimit;) {
    bool moved = false;
    if (written < callerSends.size()) {
      ssize_t n = write(caller.get(), callerSends.data() + written,
                        std::min(chunkSize, callerSends.size() - written));
      if (n > 0) written += size_t(n), moved = true;
    }
    line->service();
    uint8_t chunk[chunkSize];
    if (size_t n = line->receive(chunk, sizeof chunk)) {
      result.doorGot.append(reinterpret_cast<char*>(chunk), n);
      moved = true;
    }
    if (sent < doorSends.size()) {
      size_t room = std::min(line->room(), doorSends.size() - sent);
      size_t n = line->send(reinterpret_cast<const uint8_t*>(doorSends.data() + sent), room);
      if (n > 0) sent += n, moved = true;
    }
    line->service();
    ssize_t got = read(caller.get(), chunk, sizeof chunk);
    if (got > 0) result.callerGot.append(reinterpret_cast<char*>(chunk), size_t(got)), moved = true;
    idle = moved ? 0 : idle + 1;
  }
  // This counts what was handed over; doorGot and callerGot tell what arrived.
  result.finished = written == callerSends.size() && sent == doorSends.size();
  result.carrier = line->carrier();
  return result;
}

}  // namespace qvxfuzz
