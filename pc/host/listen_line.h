// A line that waits for one telnet caller on a TCP port, for trying the door
// with a telnet client. There is no carrier until the caller connects; then
// it is a telnet line, and once that caller leaves the carrier is gone: the
// port takes no second caller. The line counts its changes: the caller's, and
// the caller coming.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "pc/host/telnet_line.h"
#include "pc/host/unique_fd.h"

namespace pc::host {

class ListenLine final : public Line {
 public:
  // Listening on host:port (port 0: one the system picks), or null with the
  // reason in error.
  static std::unique_ptr<ListenLine> open(const std::string& host, uint16_t port,
                                          std::string& error);
  ListenLine(UniqueFd listener, std::string address);

  // "HOST:PORT" as bound.
  const std::string& address() const { return address_; }
  // No caller yet, and one may still come.
  bool waiting() const { return listener_ && !caller_; }

  size_t available() const override { return caller_ ? caller_->available() : 0; }
  size_t receive(uint8_t* bytes, size_t n) override;
  size_t room() const override { return caller_ ? caller_->room() : StreamLine::outputBound; }
  size_t send(const uint8_t* bytes, size_t n) override;
  bool carrier() const override { return caller_ && caller_->carrier(); }
  bool clearToSend() const override { return !caller_ || caller_->clearToSend(); }
  bool dataSetReady() const override { return caller_ && caller_->dataSetReady(); }
  // Dropping DTR before anyone called stops the waiting.
  void setDataTerminalReady(bool on) override;
  void setRequestToSend(bool on) override;
  void addFds(std::vector<pollfd>& fds) override;
  // Takes the caller when one is there.
  void service() override;

 private:
  // Counts a change when the caller's line counted one.
  void follow();

  UniqueFd listener_;
  std::string address_;
  std::unique_ptr<TelnetLine> caller_;
  uint64_t callerChanges_ = 0;  // the caller's count when last followed
  bool dataTerminalReady_ = false;
  bool requestToSend_ = true;  // a line takes the caller's bytes until RTS falls
};

}  // namespace pc::host
