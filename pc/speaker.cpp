// Timer channel 2 of the 8253/8254 and the speaker bits of port 61h. Only
// what a program does to make a tone is modelled: a control word for
// channel 2, its divisor, and the gate (bit 0) and data (bit 1) bits.
#include "pc/speaker.h"

namespace pc {
namespace {

constexpr uint16_t channel2Port = 0x42;
constexpr uint16_t controlPort = 0x43;
constexpr uint16_t speakerPort = 0x61;

// Control word fields (8254 datasheet): bits 7-6 select the counter, bits
// 5-4 the access mode.
constexpr uint8_t counterMask = 0xC0;
constexpr uint8_t counter2 = 0x80;
constexpr uint8_t accessShift = 4;
constexpr uint8_t accessLowOnly = 1, accessHighOnly = 2, accessLowHigh = 3;

}  // namespace

void Speaker::write(uint16_t port, uint8_t value) {
  bool wasSounding = sounding();
  switch (port) {
    case controlPort:
      if ((value & counterMask) != counter2) return;
      mode_ = value;
      lowByteNext_ = true;
      return;
    case channel2Port:
      switch ((mode_ >> accessShift) & 0x03) {
        case accessLowOnly:
          divisor_ = value;
          break;
        case accessHighOnly:
          divisor_ = uint16_t(value << 8);
          break;
        case accessLowHigh:
        default:
          if (lowByteNext_) {
            latch_ = value;
            lowByteNext_ = false;
            return;
          }
          divisor_ = uint16_t(latch_ | (value << 8));
          lowByteNext_ = true;
          break;
      }
      break;
    case speakerPort:
      port61_ = value;
      break;
    default:
      return;
  }
  noteTone(wasSounding);
}

uint8_t Speaker::read(uint16_t port) const {
  switch (port) {
    case speakerPort:
      return port61_;
    case channel2Port:
      return uint8_t(divisor_ & 0xFF);
    default:
      return 0xFF;
  }
}

// A tone counts once, when the speaker goes from silent to sounding; a new
// divisor while it sounds only changes the pitch.
void Speaker::noteTone(bool wasSounding) {
  if (wasSounding || !sounding()) return;
  ++tones_;
  if (bell_) bell_();
}

}  // namespace pc
