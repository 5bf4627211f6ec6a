// Timer channel 2 and the speaker gate: ports 42h, 43h and 61h. A tone that
// starts sounding rings the local console's bell once.
#pragma once

#include <cstdint>
#include <functional>

namespace pc {

class Speaker {
 public:
  void write(uint16_t port, uint8_t value);
  uint8_t read(uint16_t port) const;

  bool sounding() const { return (port61_ & 0x03) == 0x03 && divisor_ != 0; }
  uint16_t divisor() const { return divisor_; }
  // Tones started since the machine was made.
  unsigned tones() const { return tones_; }
  void setBell(std::function<void()> bell) { bell_ = std::move(bell); }

 private:
  void noteTone(bool wasSounding);

  uint8_t port61_ = 0;
  uint8_t mode_ = 0;
  uint16_t divisor_ = 0;
  uint16_t latch_ = 0;
  bool lowByteNext_ = true;
  unsigned tones_ = 0;
  std::function<void()> bell_;
};

}  // namespace pc
