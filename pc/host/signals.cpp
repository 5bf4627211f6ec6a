// The self-pipe: a handler may do next to nothing, so it writes one byte, the
// signal's number, and the main thread acts on it later.
#include "pc/host/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace pc::host {
namespace {

// The pipe's write end, for the handler; -1 while no source is installed.
volatile sig_atomic_t signalPipe = -1;

void onSignal(int sig) {
  int savedErrno = errno;
  uint8_t byte = uint8_t(sig);
  // A full pipe already holds signals enough to act on.
  [[maybe_unused]] ssize_t written = write(signalPipe, &byte, 1);
  errno = savedErrno;
}

void actOn(int sig) {
  if (sig == SIGINT) machine().requestBreak();
  if (sig == SIGHUP || sig == SIGTERM) machine().requestHangup();
}

}  // namespace

std::unique_ptr<SignalSource> SignalSource::install() {
  if (signalPipe != -1) return nullptr;
  int fds[2];
  if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) return nullptr;
  return std::make_unique<SignalSource>(Key{}, fds[0], fds[1]);
}

SignalSource::SignalSource(Key, int readFd, int writeFd) : readFd_(readFd), writeFd_(writeFd) {
  signalPipe = writeFd_;
  for (size_t i = 0; i < handled.size(); ++i) {
    struct sigaction action {};
    action.sa_handler = handled[i] == SIGPIPE ? SIG_IGN : onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(handled[i], &action, &previous_[i]);
  }
}

SignalSource::~SignalSource() {
  for (size_t i = 0; i < handled.size(); ++i) sigaction(handled[i], &previous_[i], nullptr);
  signalPipe = -1;
  close(readFd_);
  close(writeFd_);
}

void SignalSource::addFds(std::vector<pollfd>& fds) {
  fds.push_back({readFd_, POLLIN, 0});
}

void SignalSource::service() {
  uint8_t bytes[64];
  ssize_t n;
  while ((n = read(readFd_, bytes, sizeof bytes)) > 0) {
    for (ssize_t i = 0; i < n; ++i) actOn(bytes[i]);
  }
}

}  // namespace pc::host
