// The door dialling its BBS host: a host that starts the door and waits on a
// TCP port for it to connect back. A call that does not come through is a
// line without carrier, as a modem that never answered.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "pc/host/stream_line.h"
#include "pc/host/unique_fd.h"

namespace pc::host {

// How long the door tries a host's addresses, all of them together.
constexpr std::chrono::milliseconds dialTimeout{5000};

// A socket connected to host:port (a name or an address), close-on-exec, or
// none with the reason in error, within timeout.
UniqueFd dialHost(const std::string& host, uint16_t port, std::string& error,
                  std::chrono::milliseconds timeout = dialTimeout);

// A line whose call never came through: no carrier, and bytes go nowhere.
// Its answers never change.
class UnansweredLine final : public Line {
 public:
  UnansweredLine() { countChanges(true); }
  size_t available() const override { return 0; }
  size_t receive(uint8_t*, size_t) override { return 0; }
  size_t room() const override { return StreamLine::outputBound; }
  size_t send(const uint8_t*, size_t n) override { return n; }
  bool carrier() const override { return false; }
  bool clearToSend() const override { return true; }
  bool dataSetReady() const override { return false; }
  void setDataTerminalReady(bool) override {}
  void setRequestToSend(bool) override {}
  void addFds(std::vector<pollfd>&) override {}
  void service() override {}
};

}  // namespace pc::host
