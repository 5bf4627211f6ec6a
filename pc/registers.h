// CPU registers handed to an interrupt service, and the type of a handler.
#pragma once

#include <cstdint>
#include <functional>

namespace pc {

struct Registers {
  uint16_t ax = 0;
  uint16_t bx = 0;
  uint16_t cx = 0;
  uint16_t dx = 0;
  const void* esbx = nullptr;  // ES:BX as a far pointer
  const void* dsdx = nullptr;  // DS:DX as a far pointer (DOS buffers)
  bool carry = false;
  bool zero = false;  // ZF, as int 16h service 01h reports it

  uint8_t ah() const { return ax >> 8; }
  uint8_t al() const { return ax & 0xFF; }
  uint8_t bh() const { return bx >> 8; }
  uint8_t bl() const { return bx & 0xFF; }
  uint8_t ch() const { return cx >> 8; }
  uint8_t cl() const { return cx & 0xFF; }
  uint8_t dh() const { return dx >> 8; }
  uint8_t dl() const { return dx & 0xFF; }
  void setAh(uint8_t v) { ax = uint16_t((ax & 0x00FF) | (v << 8)); }
  void setAl(uint8_t v) { ax = uint16_t((ax & 0xFF00) | v); }
  void setBh(uint8_t v) { bx = uint16_t((bx & 0x00FF) | (v << 8)); }
  void setBl(uint8_t v) { bx = uint16_t((bx & 0xFF00) | v); }
  void setCh(uint8_t v) { cx = uint16_t((cx & 0x00FF) | (v << 8)); }
  void setCl(uint8_t v) { cx = uint16_t((cx & 0xFF00) | v); }
  void setDh(uint8_t v) { dx = uint16_t((dx & 0x00FF) | (v << 8)); }
  void setDl(uint8_t v) { dx = uint16_t((dx & 0xFF00) | v); }
};

// An entry of the interrupt vector table. Hooks keep the previous entry and
// call it to chain.
using Handler = std::function<void(Registers&)>;

}  // namespace pc
