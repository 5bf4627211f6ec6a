// The control codes of the PC character set: 00h-1Fh and 7Fh. The PC's own
// screen draws them as glyphs, but a caller's terminal acts on them (ESC
// starts a sequence, BEL rings, FF clears), so a text that one caller or
// one file supplies loses them before it is shown to anybody else. The
// letters and line characters of code page 437 (80h-FFh) are kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

constexpr uint8_t firstPrintable = 0x20;
constexpr uint8_t deleteCode = 0x7F;

constexpr bool isControlByte(uint8_t byte) {
  return byte < firstPrintable || byte == deleteCode;
}

// The text up to its first NUL, as a C string ends, without control bytes.
inline std::string withoutControlBytes(std::string_view text) {
  std::string kept;
  for (char c : text) {
    if (c == '\0') break;
    if (!isControlByte(uint8_t(c))) kept += c;
  }
  return kept;
}

// A fixed-width text field cleaned in place: the control bytes before its
// NUL are dropped and the places they leave are NULs. A field without a
// NUL is its whole width; whatever lies behind the NUL is left as it is.
inline void dropControlBytes(char* field, size_t size) {
  size_t end = 0;
  while (end < size && field[end] != '\0') ++end;
  size_t kept = 0;
  for (size_t i = 0; i < end; ++i) {
    if (!isControlByte(uint8_t(field[i]))) field[kept++] = field[i];
  }
  for (size_t i = kept; i < end; ++i) field[i] = '\0';
}

template <size_t N>
void dropControlBytes(char (&field)[N]) {
  dropControlBytes(field, N);
}

}  // namespace pc
