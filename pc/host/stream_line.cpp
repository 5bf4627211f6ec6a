// The stream line: a caller's bytes and carrier on descriptors.
#include "pc/host/stream_line.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace pc::host {
namespace {

bool isSocket(int fd) {
  struct stat info;
  return fstat(fd, &info) == 0 && S_ISSOCK(info.st_mode);
}

// What the kernel may hold of the door's output on a socket (it keeps about
// twice this for its own bookkeeping). The caller's Ctrl-S and Ctrl-K, and a
// caller who stops reading, must hold the door back within about a screen,
// as on a modem line; a buffer the system sizes for speed takes megabytes.
constexpr int socketSendBuffer = 8 * 1024;
// And of what the caller sent that the door has not read: after a flood of
// keys, what the kernel holds is what the door must work through before it
// hears the caller's next real key (a buffer the system grows during the
// flood reaches megabytes). Much smaller, and TCP over the loopback, whose
// segments are 64 KiB, waits on its own rules against tiny windows.
constexpr int socketReceiveBuffer = 32 * 1024;

// Lowers a socket's buffer (SO_SNDBUF or SO_RCVBUF) to at most bytes; one
// the host made smaller stays as it is.
void limitSocketBuffer(int fd, int option, int bytes) {
  int now = 0;
  socklen_t length = sizeof now;
  if (getsockopt(fd, SOL_SOCKET, option, &now, &length) != 0 || now <= 2 * bytes) return;
  setsockopt(fd, SOL_SOCKET, option, &bytes, sizeof bytes);
}

// What one read from the host asks for at most.
constexpr size_t readChunk = 512;
// What one service reads at most in a flood, so that a caller who sends
// faster than the door reads still lets the door go on.
constexpr size_t floodReadPerService = 1 << 20;
// The output is full, and written, once it has less room left than this: a
// line above may count room in larger units (the caller's line in the longest
// form of a door byte), and must not find none while the host would take more.
constexpr size_t fullWithin = 1024;
static_assert(fullWithin < StreamLine::outputBound);

}  // namespace

StreamLine::StreamLine(StreamEnds ends) : ends_(ends), outIsSocket_(isSocket(ends.out)) {
  if (outIsSocket_) limitSocketBuffer(ends_.out, SO_SNDBUF, socketSendBuffer);
  if (isSocket(ends_.in)) limitSocketBuffer(ends_.in, SO_RCVBUF, socketReceiveBuffer);
  inMode_.emplace(ends_.in);
  if (ends_.out != ends_.in) outMode_.emplace(ends_.out);
  input_.reserve(bufferBound);
  countChanges(true);
}

StreamLine::~StreamLine() {
  if (connected_) flush();
  inMode_.reset();
  outMode_.reset();
  if (!ends_.owned) return;
  close(ends_.in);
  if (ends_.out != ends_.in) close(ends_.out);
}

// The door's reads take from the front; what is left moves up only when the
// line reads from the host again.
size_t StreamLine::receive(uint8_t* bytes, size_t n) {
  size_t count = std::min(n, available());
  if (count == 0) return 0;
  std::copy_n(input_.begin() + long(inputTaken_), count, bytes);
  inputTaken_ += count;
  if (inputTaken_ == input_.size()) {
    input_.clear();
    inputTaken_ = 0;
  }
  changed();
  return count;
}

// The UART hands bytes over a few at a time; a write for each would cost more
// than everything else the door does for them, so they go out together when
// the output is full, and at every service point, which the machine reaches
// at once when it would wait with output pending. What did not fit before
// the write may fit after it.
size_t StreamLine::send(const uint8_t* bytes, size_t n) {
  if (!connected_) return n;
  size_t taken = encode(bytes, n);
  if (taken < n || room() < fullWithin) {
    flush();
    if (connected_) taken += encode(bytes + taken, n - taken);
  }
  return connected_ ? taken : n;
}

// What send does with bytes that fit: queued, and written if the output is
// full. Once the connection is gone they go nowhere.
void StreamLine::sendWritten(size_t n) {
  if (!connected_) return;
  output_.added(n);
  changed();
  if (room() < fullWithin) flush();
}

size_t StreamLine::roomBeforeWrite() const {
  size_t left = room();
  return connected_ && left > fullWithin ? left - fullWithin : 0;
}

bool StreamLine::clearToSend() const {
  return !connected_ || output_.size() < outputBound;
}

// DSR and DCD are the connection; CTS as clearToSend says.
uint8_t StreamLine::modemSignals() const {
  constexpr uint8_t cts = 0x10, dsrAndDcd = 0xA0;
  if (!connected_) return cts;
  return uint8_t(dsrAndDcd | (output_.size() < outputBound ? cts : 0));
}

void StreamLine::setDataTerminalReady(bool on) {
  bool dropped = dataTerminalReady_ && !on;
  dataTerminalReady_ = on;
  if (dropped && connected_) hangUp();
}

void StreamLine::setRequestToSend(bool on) {
  if (on != requestToSend_) changed();
  requestToSend_ = on;
}

void StreamLine::addFds(std::vector<pollfd>& fds) {
  if (!connected_) return;
  // Waiting for data there is no room for would wake the machine at once,
  // again and again; a hang-up still wakes it.
  short inEvents = readLimit() > 0 ? POLLIN : POLLRDHUP;
  short outEvents = output_.empty() ? 0 : POLLOUT;
  if (ends_.out == ends_.in) {
    fds.push_back({ends_.in, short(inEvents | outEvents), 0});
    return;
  }
  fds.push_back({ends_.in, inEvents, 0});
  if (outEvents) fds.push_back({ends_.out, outEvents, 0});
}

void StreamLine::service() {
  if (!connected_) return;
  flush();
  fill();
  flush();  // what reading made the line answer
  if (connected_ && readLimit() == 0) watchForHangUp();
}

size_t StreamLine::encode(const uint8_t* bytes, size_t n) {
  size_t count = std::min(n, room());
  queueOutput(bytes, count);
  return count;
}

// What the door sent before it hung up goes first, as far as the host takes
// it now.
void StreamLine::hangUp() {
  flush();
  if (isSocket(ends_.in)) shutdown(ends_.in, SHUT_RDWR);
  if (ends_.out != ends_.in && outIsSocket_) shutdown(ends_.out, SHUT_RDWR);
  lose();
}

void StreamLine::keepInput(const uint8_t* bytes, size_t n) {
  input_.insert(input_.end(), bytes, bytes + n);
  changed();
}

void StreamLine::queueOutput(const uint8_t* bytes, size_t n) {
  output_.append(bytes, n);
  changed();
}

void StreamLine::lose() {
  connected_ = false;
  output_.clear();
  changed();
}

size_t StreamLine::readLimit() const {
  if (flooding_) return bufferBound;
  return requestToSend_ ? bufferBound - inputSize() : 0;
}

void StreamLine::compactInput() {
  input_.erase(input_.begin(), input_.begin() + long(inputTaken_));
  inputTaken_ = 0;
}

// A caller more than the flood bound ahead of the door is flooding it: what
// waits on the host (megabytes in the caller's own kernel over TCP) would
// take the door seconds to work through key by key before it heard the next
// real one. Until the door catches up, the line reads whatever comes and
// keeps only the newest bufferBound bytes, as a modem whose buffer overruns
// loses bytes, so that the caller's last key is heard soon after the flood.
void StreamLine::fill() {
  uint8_t chunk[readChunk];
  compactInput();
  for (size_t read = 0; connected_ && read < floodReadPerService;) {
    size_t limit = std::min(readLimit(), sizeof chunk);
    if (limit == 0) return;
    ssize_t n = ::read(ends_.in, chunk, limit);
    if (n > 0) {
      decode(chunk, size_t(n));
      took(size_t(n));
      read += size_t(n);
    } else if (n == 0) {
      lose();  // end of input
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (inputSize() == 0) behind_ = 0, flooding_ = false;  // the door has caught up
      return;
    } else if (errno != EINTR) {
      lose();
    }
  }
}

void StreamLine::took(size_t n) {
  behind_ += n;
  if (behind_ > floodBound) flooding_ = true;
  if (flooding_ && input_.size() > bufferBound) {
    input_.erase(input_.begin(), input_.end() - long(bufferBound));
    changed();
  }
}

void StreamLine::flush() {
  size_t done = 0;
  while (connected_ && done < output_.size()) {
    ssize_t n = writeOut(output_.data() + done, output_.size() - done);
    if (n > 0) {
      done += size_t(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      break;
    } else if (n == 0 || errno != EINTR) {
      lose();
      return;
    }
  }
  if (done == 0) return;
  output_.drop(done);
  changed();
}

ssize_t StreamLine::writeOut(const uint8_t* bytes, size_t n) {
  // A socket whose caller is gone fails with EPIPE rather than raising
  // SIGPIPE.
  if (outIsSocket_) return ::send(ends_.out, bytes, n, MSG_NOSIGNAL);
  return write(ends_.out, bytes, n);
}

void StreamLine::watchForHangUp() {
  pollfd fd{ends_.in, POLLRDHUP, 0};
  if (poll(&fd, 1, 0) == 1 && (fd.revents & (POLLRDHUP | POLLHUP | POLLERR))) lose();
}

}  // namespace pc::host
