// Terminal keys to BIOS key codes: a table for the keys curses decodes, a
// table for the escape sequences it may leave undecoded, and the pairing of
// ESC with the byte after it.
#include "pc/host/key_decoder.h"

#include <curses.h>

#include <array>
#include <cctype>
#include <string>

#include "pc/keyboard.h"

namespace pc::host {
namespace {

constexpr uint8_t esc = 0x1B, ctrlC = 0x03;
constexpr uint16_t enterKey = uint16_t(scan::enter << 8 | '\r');
constexpr uint16_t backspaceKey = uint16_t(scan::backspace << 8 | '\b');
constexpr uint16_t escKey = uint16_t(scan::esc << 8 | esc);

constexpr uint16_t extended(uint8_t scanCode) {
  return uint16_t(scanCode << 8);
}
// F11 and F12 came with the enhanced keyboard, at scan codes 85h and 86h.
constexpr uint16_t f11 = extended(0x85), f12 = extended(0x86);
constexpr uint16_t shiftTab = extended(scan::tab);

struct CursesKey {
  int code;
  uint16_t key;
};

constexpr auto cursesKeys = std::to_array<CursesKey>({
    {KEY_F(1), functionKey(1)},
    {KEY_F(2), functionKey(2)},
    {KEY_F(3), functionKey(3)},
    {KEY_F(4), functionKey(4)},
    {KEY_F(5), functionKey(5)},
    {KEY_F(6), functionKey(6)},
    {KEY_F(7), functionKey(7)},
    {KEY_F(8), functionKey(8)},
    {KEY_F(9), functionKey(9)},
    {KEY_F(10), functionKey(10)},
    {KEY_F(11), f11},
    {KEY_F(12), f12},
    {KEY_UP, extended(scan::up)},
    {KEY_DOWN, extended(scan::down)},
    {KEY_LEFT, extended(scan::left)},
    {KEY_RIGHT, extended(scan::right)},
    {KEY_HOME, extended(scan::home)},
    {KEY_END, extended(scan::end)},
    {KEY_PPAGE, extended(scan::pageUp)},
    {KEY_NPAGE, extended(scan::pageDown)},
    {KEY_IC, extended(scan::insert)},
    {KEY_DC, extended(scan::del)},
    // The keypad's corners, as terminals that tell them apart report them.
    {KEY_A1, extended(scan::home)},
    {KEY_A3, extended(scan::pageUp)},
    {KEY_C1, extended(scan::end)},
    {KEY_C3, extended(scan::pageDown)},
    {KEY_BTAB, shiftTab},
    {KEY_ENTER, enterKey},
    {KEY_BACKSPACE, backspaceKey},
    {'\n', enterKey},
    {'\r', enterKey},
});

struct EscapeSequence {
  std::string_view afterEsc;
  uint16_t key;
};

// ECMA-48 cursor keys (CSI and SS3 forms), the VT220 editing and function
// keys (CSI n ~), the Linux console's F1-F5 (CSI [ A-E), and xterm's F1-F4
// once a modifier is taken out of CSI 1 ; m P.
constexpr auto escapeSequences = std::to_array<EscapeSequence>({
    {"[A", extended(scan::up)},
    {"[B", extended(scan::down)},
    {"[C", extended(scan::right)},
    {"[D", extended(scan::left)},
    {"[H", extended(scan::home)},
    {"[F", extended(scan::end)},
    {"OA", extended(scan::up)},
    {"OB", extended(scan::down)},
    {"OC", extended(scan::right)},
    {"OD", extended(scan::left)},
    {"OH", extended(scan::home)},
    {"OF", extended(scan::end)},
    {"OP", functionKey(1)},
    {"OQ", functionKey(2)},
    {"OR", functionKey(3)},
    {"OS", functionKey(4)},
    {"[1~", extended(scan::home)},
    {"[2~", extended(scan::insert)},
    {"[3~", extended(scan::del)},
    {"[4~", extended(scan::end)},
    {"[5~", extended(scan::pageUp)},
    {"[6~", extended(scan::pageDown)},
    {"[7~", extended(scan::home)},
    {"[8~", extended(scan::end)},
    {"[11~", functionKey(1)},
    {"[12~", functionKey(2)},
    {"[13~", functionKey(3)},
    {"[14~", functionKey(4)},
    {"[15~", functionKey(5)},
    {"[17~", functionKey(6)},
    {"[18~", functionKey(7)},
    {"[19~", functionKey(8)},
    {"[20~", functionKey(9)},
    {"[21~", functionKey(10)},
    {"[23~", f11},
    {"[24~", f12},
    {"[[A", functionKey(1)},
    {"[[B", functionKey(2)},
    {"[[C", functionKey(3)},
    {"[[D", functionKey(4)},
    {"[[E", functionKey(5)},
    {"[P", functionKey(1)},
    {"[Q", functionKey(2)},
    {"[R", functionKey(3)},
    {"[S", functionKey(4)},
    {"[Z", shiftTab},
    {"OM", enterKey},
});

uint16_t lookUpSequence(std::string_view afterEsc) {
  for (const EscapeSequence& s : escapeSequences) {
    if (s.afterEsc == afterEsc) return s.key;
  }
  return 0;
}

// The sequence without its parameters after the first (a modifier such as
// ";5" in "[1;5A"), and "[1A" reduced to "[A".
std::string withoutModifiers(std::string_view afterEsc) {
  std::string plain(afterEsc);
  size_t semicolon = plain.find(';');
  if (semicolon != std::string::npos) plain.erase(semicolon, plain.size() - 1 - semicolon);
  if (plain.size() == 3 && plain[1] == '1' && std::isupper(uint8_t(plain[2]))) plain.erase(1, 1);
  return plain;
}

bool isLetter(int input) {
  return input >= 0 && input < 0x80 && std::isalpha(input);
}

// How many inputs from `from` make up the rest of an escape sequence (after
// the ESC), 0 when they do not form one: "[" parameters and a final byte
// (ECMA-48 5.4), "[[" and a letter, or "O" and a letter.
size_t sequenceLength(std::span<const int> inputs, size_t from) {
  if (from >= inputs.size()) return 0;
  int introducer = inputs[from];
  if (introducer == 'O') return from + 1 < inputs.size() && isLetter(inputs[from + 1]) ? 2 : 0;
  if (introducer != '[') return 0;
  size_t i = from + 1;
  if (i < inputs.size() && inputs[i] == '[') {
    return i + 1 < inputs.size() && isLetter(inputs[i + 1]) ? 3 : 0;
  }
  while (i < inputs.size() && inputs[i] >= 0x20 && inputs[i] <= 0x3F) ++i;
  if (i < inputs.size() && inputs[i] >= 0x40 && inputs[i] <= 0x7E) return i + 1 - from;
  return 0;
}

std::string textOf(std::span<const int> inputs, size_t from, size_t length) {
  std::string text;
  for (size_t i = from; i < from + length; ++i) text += char(inputs[i]);
  return text;
}

}  // namespace

uint16_t decodeCursesKey(int input) {
  if (input & metaBit) {
    uint16_t alt = altKey(char(input & 0xFF));
    return alt ? alt : decodeCursesKey(input & 0xFF);
  }
  if (input == ctrlC) return 0;
  if (input == esc) return escKey;
  if (input == 0x7F || input == '\b') return backspaceKey;
  for (const CursesKey& k : cursesKeys) {
    if (k.code == input) return k.key;
  }
  if (input >= 0 && input <= 0xFF) return asciiKey(uint8_t(input));
  return 0;
}

uint16_t decodeEscapeSequence(std::string_view afterEsc) {
  if (uint16_t key = lookUpSequence(afterEsc)) return key;
  return lookUpSequence(withoutModifiers(afterEsc));
}

ConsoleInput decodeCursesInput(std::span<const int> inputs) {
  ConsoleInput result;
  for (size_t i = 0; i < inputs.size(); ++i) {
    int input = inputs[i];
    if (input == ctrlC) {
      result.ctrlBreak = true;
      continue;
    }
    if (input == esc) {
      if (size_t length = sequenceLength(inputs, i + 1)) {
        uint16_t key = decodeEscapeSequence(textOf(inputs, i + 1, length));
        // A control sequence of a key the PC lacks gives nothing; ESC O and a
        // letter that names no key is Alt-O and that letter.
        if (key != 0 || inputs[i + 1] == '[') {
          if (key != 0) result.keys.push_back(key);
          i += length;
          continue;
        }
      }
      if (i + 1 < inputs.size() && isLetter(inputs[i + 1])) {
        result.keys.push_back(altKey(char(inputs[++i])));
        continue;
      }
    }
    if (uint16_t key = decodeCursesKey(input)) result.keys.push_back(key);
  }
  return result;
}

}  // namespace pc::host
