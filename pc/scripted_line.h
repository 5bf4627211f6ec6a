// A line for tests: what the caller sends is queued by the test, what the
// door sends is kept, and the modem signals are set by hand. It can hold
// back the door's output like a caller that reads slowly.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "pc/line.h"

namespace pc {

class ScriptedLine final : public Line {
 public:
  // The caller types these bytes; they wait on the line until taken.
  void callerSends(std::string_view bytes);
  // Everything the door has sent so far.
  const std::string& sent() const { return sent_; }
  void clearSent() { sent_.clear(); }

  void setCarrier(bool on) { carrier_ = on; }
  void setClearToSend(bool on) { cts_ = on; }
  void setDataSetReady(bool on) { dsr_ = on; }
  bool dataTerminalReady() const { return dtr_; }
  bool requestToSend() const { return rts_; }
  // Times DTR went from on to off.
  int hangUps() const { return hangUps_; }
  // At most this many bytes may be sent before the caller "reads" again
  // (allowMore); unlimited when negative.
  void limitRoom(long bytes) { roomLeft_ = bytes; }
  void allowMore(long bytes) { roomLeft_ = roomLeft_ < 0 ? roomLeft_ : roomLeft_ + bytes; }
  // CTS falls while there is no room, as on a socket line whose caller
  // does not read.
  void lowerCtsWhenFull(bool on) { ctsWhenFull_ = !on; }
  // The caller's bytes wait while RTS is low, as a modem that honours RTS
  // holds them; else they come whatever RTS says.
  void holdWhileRtsLow(bool on) { honoursRts_ = on; }

  size_t available() const override { return held() ? 0 : input_.size(); }
  size_t receive(uint8_t* bytes, size_t n) override;
  size_t room() const override;
  size_t send(const uint8_t* bytes, size_t n) override;
  bool carrier() const override { return carrier_; }
  bool clearToSend() const override { return cts_ && (ctsWhenFull_ || room() > 0); }
  bool dataSetReady() const override { return dsr_; }
  void setDataTerminalReady(bool on) override;
  void setRequestToSend(bool on) override { rts_ = on; }
  void addFds(std::vector<pollfd>&) override {}
  void service() override {}

 private:
  bool held() const { return honoursRts_ && !rts_; }

  std::deque<uint8_t> input_;
  std::string sent_;
  bool carrier_ = true, cts_ = true, dsr_ = true, dtr_ = false, rts_ = false;
  int hangUps_ = 0;
  long roomLeft_ = -1;
  bool ctsWhenFull_ = true;
  bool honoursRts_ = false;
};

}  // namespace pc
