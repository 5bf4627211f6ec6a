// The 8259 interrupt controller: mask register at port 21h, end of interrupt
// at port 20h, IRQ n on vector 8 + n, IRQ 0 the highest priority.
#pragma once

#include <cstdint>
#include <optional>

namespace pc {

class Pic {
 public:
  void write(uint16_t port, uint8_t value);
  uint8_t read(uint16_t port) const;

  // A device raises its request line (edge triggered).
  void raise(int irq) { request_ |= uint8_t(1u << irq); }
  // The vector to deliver next, if a request is pending, unmasked and of
  // higher priority than any in service; it moves into service.
  std::optional<uint8_t> acknowledge();
  uint8_t mask() const { return mask_; }
  uint8_t inService() const { return inService_; }

 private:
  uint8_t mask_ = 0xB8;  // as the BIOS leaves it: timer, keyboard, cascade, floppy on
  uint8_t request_ = 0;
  uint8_t inService_ = 0;
};

}  // namespace pc
