// The 8259 programmable interrupt controller, as far as a PC BIOS and a DOS
// program use it: the interrupt mask register (OCW1 at port 21h) and end of
// interrupt commands (OCW2 at port 20h), fixed priority with IRQ 0 highest.
#include "pc/pic.h"

#include <bit>

namespace pc {
namespace {

constexpr uint16_t commandPort = 0x20;
constexpr uint16_t dataPort = 0x21;
constexpr uint8_t vectorBase = 0x08;

// OCW2 bits (8259 datasheet): bit 3 clear and bit 4 clear select OCW2; bits
// 7-5 give the command, bits 2-0 the level of a specific command.
constexpr uint8_t ocwSelectMask = 0x18;
constexpr uint8_t commandMask = 0xE0;
constexpr uint8_t nonSpecificEoi = 0x20;
constexpr uint8_t specificEoi = 0x60;
constexpr uint8_t levelMask = 0x07;

// The lowest numbered (highest priority) bit set, or 8 when none.
int highestPriority(uint8_t bits) {
  return std::countr_zero(bits);
}

}  // namespace

void Pic::write(uint16_t port, uint8_t value) {
  if (port == dataPort) {
    mask_ = value;
    return;
  }
  if (port != commandPort || (value & ocwSelectMask) != 0) return;  // ICWs and OCW3: not modelled
  switch (value & commandMask) {
    case nonSpecificEoi: {
      int irq = highestPriority(inService_);
      if (irq < 8) inService_ = uint8_t(inService_ & ~(1u << irq));
      break;
    }
    case specificEoi:
      inService_ = uint8_t(inService_ & ~(1u << (value & levelMask)));
      break;
    default:
      break;
  }
}

// Port 20h reads the request register, as after reset (OCW3 not modelled).
uint8_t Pic::read(uint16_t port) const {
  return port == dataPort ? mask_ : request_;
}

std::optional<uint8_t> Pic::acknowledge() {
  int irq = highestPriority(uint8_t(request_ & ~mask_));
  if (irq >= highestPriority(inService_)) return std::nullopt;
  request_ = uint8_t(request_ & ~(1u << irq));
  inService_ = uint8_t(inService_ | (1u << irq));
  return uint8_t(vectorBase + irq);
}

}  // namespace pc
