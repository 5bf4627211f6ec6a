// Signals from the host as machine events: SIGINT is Ctrl-Break, SIGHUP and
// SIGTERM ask the program to end. The handlers only write the signal's number
// into a pipe; the machine reads it at its next service point, on the main
// thread, like any other host event. SIGPIPE is ignored, so that a write to a
// caller who hung up fails instead of killing the door.
#pragma once

#include <signal.h>

#include <array>
#include <memory>

#include "pc/machine.h"

namespace pc::host {

class SignalSource final : public HostSource {
  struct Key {};  // only install makes a source
  static constexpr std::array<int, 4> handled = {SIGINT, SIGHUP, SIGTERM, SIGPIPE};

 public:
  // Installs the handlers; nullptr when the pipe cannot be made or another
  // source is installed already.
  static std::unique_ptr<SignalSource> install();
  SignalSource(Key, int readFd, int writeFd);
  // Puts back the handlers that were there before.
  ~SignalSource() override;
  SignalSource(const SignalSource&) = delete;
  SignalSource& operator=(const SignalSource&) = delete;

  void addFds(std::vector<pollfd>& fds) override;
  // Hands the signals that came to the current machine.
  void service() override;

 private:
  int readFd_;
  int writeFd_;
  std::array<struct sigaction, handled.size()> previous_{};
};

}  // namespace pc::host
