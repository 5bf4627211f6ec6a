// The scripted line: queues filled by the test, modem signals set by hand.
#include "pc/scripted_line.h"

#include <algorithm>

namespace pc {

namespace {
constexpr size_t unlimitedRoom = 4096;
}

void ScriptedLine::callerSends(std::string_view bytes) {
  input_.insert(input_.end(), bytes.begin(), bytes.end());
}

size_t ScriptedLine::receive(uint8_t* bytes, size_t n) {
  size_t count = std::min(n, available());
  for (size_t i = 0; i < count; ++i) {
    bytes[i] = input_.front();
    input_.pop_front();
  }
  return count;
}

size_t ScriptedLine::room() const {
  return roomLeft_ < 0 ? unlimitedRoom : size_t(roomLeft_);
}

size_t ScriptedLine::send(const uint8_t* bytes, size_t n) {
  size_t count = std::min(n, room());
  sent_.append(reinterpret_cast<const char*>(bytes), count);
  if (roomLeft_ >= 0) roomLeft_ -= long(count);
  return count;
}

void ScriptedLine::setDataTerminalReady(bool on) {
  if (dtr_ && !on) ++hangUps_;
  dtr_ = on;
}

}  // namespace pc
