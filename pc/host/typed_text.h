// Bytes typed at the terminal, in the locale's character set, turned into the
// code page 437 bytes the PC's keyboard would give. Malformed input is
// dropped byte by byte, so that one stray byte never holds up the keys after
// it.
#pragma once

#include <cstdint>

namespace pc::host {

enum class TypedCharset {
  utf8,
  ascii,       // seven bits: a byte with the eighth bit set comes from a meta key
  singleByte,  // another character set of one byte a character (ISO 8859-1...)
};

class TypedText {
 public:
  explicit TypedText(TypedCharset charset) : charset_(charset) {}

  // The input a byte completes for the key decoder: a code page 437 byte,
  // metaBit | a byte for a meta key, or -1 while a character is incomplete,
  // malformed, or not in code page 437.
  int take(uint8_t byte);

 private:
  int takeUtf8(uint8_t byte);

  TypedCharset charset_;
  char32_t pending_ = 0;   // the bits of a UTF-8 character so far
  int continuations_ = 0;  // continuation bytes it still needs
};

}  // namespace pc::host
