// The BIOS keyboard buffer and int 16h, and the key codes of the US keyboard
// layout: scan code in the high byte, ASCII in the low byte.
#include "pc/keyboard.h"

#include <array>
#include <string_view>

#include "pc/machine.h"

namespace pc {
namespace {

constexpr uint8_t readKey = 0x00, peekKey = 0x01;
constexpr uint8_t readExtendedKey = 0x10, peekExtendedKey = 0x11;

// A run of keys on one row of the keyboard with consecutive scan codes, with
// the character of each key unshifted and shifted.
struct KeyRun {
  uint8_t firstScan;
  std::string_view plain;
  std::string_view shifted;
};

constexpr KeyRun keyRuns[] = {
    {0x02, "1234567890-=", "!@#$%^&*()_+"},
    {0x10, "qwertyuiop[]", "QWERTYUIOP{}"},
    {0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
    {0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
    {0x39, " ", " "},
};

// Control codes that have a key of their own rather than Ctrl and a letter.
struct NamedKey {
  uint8_t ascii;
  uint8_t scan;
};
constexpr NamedKey namedKeys[] = {
    {0x08, scan::backspace}, {0x09, scan::tab},       {0x0D, scan::enter},
    {0x1B, scan::esc},       {0x7F, scan::backspace},
};

// Scan code of every ASCII code, 0 where no key makes it.
constexpr std::array<uint8_t, 128> makeScanTable() {
  std::array<uint8_t, 128> table{};
  for (const KeyRun& run : keyRuns) {
    for (size_t i = 0; i < run.plain.size(); ++i) {
      table[uint8_t(run.plain[i])] = uint8_t(run.firstScan + i);
      table[uint8_t(run.shifted[i])] = uint8_t(run.firstScan + i);
    }
  }
  // Ctrl with a letter or with @ [ \ ] ^ _ gives the code 40h below it, on
  // the same key.
  for (uint8_t code = 0; code < 0x20; ++code) table[code] = table[code + 0x40];
  for (const NamedKey& key : namedKeys) table[key.ascii] = key.scan;
  return table;
}

constexpr std::array<uint8_t, 128> scanOfAscii = makeScanTable();

}  // namespace

void Keyboard::push(uint16_t key) {
  if (keys_.size() < capacity) keys_.push_back(key);
}

void Keyboard::type(uint16_t key) {
  if (typedAhead_.empty() && keys_.size() < capacity) {
    keys_.push_back(key);
  } else if (typedAhead_.size() < typedAheadBound) {
    typedAhead_.push_back(key);
  }
}

void Keyboard::service(Registers& r) {
  switch (r.ah()) {
    case readKey:
    case readExtendedKey:
      while (keys_.empty()) pc::idle();
      r.ax = keys_.front();
      keys_.pop_front();
      if (!typedAhead_.empty()) {  // the room the read made
        keys_.push_back(typedAhead_.front());
        typedAhead_.pop_front();
      }
      break;
    case peekKey:
    case peekExtendedKey:
      r.zero = keys_.empty();
      if (!keys_.empty()) r.ax = keys_.front();
      break;
    default:
      break;
  }
}

uint16_t altKey(char letter) {
  if (letter >= 'a' && letter <= 'z') letter = char(letter - 'a' + 'A');
  if (letter < 'A' || letter > 'Z') return 0;
  return uint16_t(scanOfAscii[uint8_t(letter)] << 8);
}

// Codes above 127 come from Alt and the keypad, which reports no scan code.
uint16_t asciiKey(uint8_t ch) {
  uint8_t scanCode = ch < scanOfAscii.size() ? scanOfAscii[ch] : 0;
  return uint16_t(scanCode << 8 | ch);
}

}  // namespace pc
