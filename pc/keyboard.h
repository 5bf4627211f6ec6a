// The BIOS keyboard buffer and the int 16h services 00h (read, waiting) and
// 01h (peek). A key is scan code << 8 | ASCII code, ASCII 0 for an extended
// key such as F1 or an arrow. Keys typed on the host's keyboard faster than
// the buffer takes them wait behind it, as a terminal keeps what is typed
// ahead, and move in one by one as the program reads keys.
#pragma once

#include <cstdint>
#include <deque>

#include "pc/registers.h"

namespace pc {

class Keyboard {
 public:
  static constexpr size_t capacity = 15;  // as the BIOS buffer holds
  // Keys kept behind a full buffer at most: a paste of 4 KiB of text. A
  // runaway paste loses what comes after them.
  static constexpr size_t typedAheadBound = 4096;

  // A keystroke reaches the BIOS; dropped when the buffer is full.
  void push(uint16_t key);
  // A key typed on the host's keyboard: into the buffer behind those typed
  // before it, kept while the buffer is full.
  void type(uint16_t key);
  bool empty() const { return keys_.empty(); }
  // int 16h: 00h/10h wait for and take a key into AX; 01h/11h ZF set when
  // none is waiting, else the key in AX without taking it.
  void service(Registers& r);

 private:
  std::deque<uint16_t> keys_;
  std::deque<uint16_t> typedAhead_;  // waiting for room in keys_
};

// Scan codes of the keys the door cares about.
namespace scan {
constexpr uint8_t esc = 0x01, backspace = 0x0E, tab = 0x0F, enter = 0x1C;
constexpr uint8_t f1 = 0x3B, f10 = 0x44;
constexpr uint8_t home = 0x47, up = 0x48, pageUp = 0x49, left = 0x4B;
constexpr uint8_t right = 0x4D, end = 0x4F, down = 0x50, pageDown = 0x51;
constexpr uint8_t insert = 0x52, del = 0x53;
}  // namespace scan

// The key code of F1..F10.
constexpr uint16_t functionKey(int n) {
  return uint16_t((scan::f1 + n - 1) << 8);
}
// The key code of Alt and a letter (A-Z, either case), 0 for anything else.
uint16_t altKey(char letter);
// The key code of an ordinary character as the BIOS would report it.
uint16_t asciiKey(uint8_t ch);

}  // namespace pc
