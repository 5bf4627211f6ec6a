// The door's bytes as the caller's terminal wants them, and the caller's
// bytes as the door wants them. The door speaks code page 437 to an ANSI.SYS
// screen; a caller's terminal may speak UTF-8, and most terminals leave the
// cursor where it was when the screen is cleared (ESC[2J), where ANSI.SYS
// homes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "pc/host/byte_scan.h"
#include "pc/host/typed_text.h"

namespace pc::host {

enum class CallerCharset {
  cp437,  // the door's bytes as they are
  utf8,   // bytes 80h-FFh as the UTF-8 form of their glyph
  probe,  // asks the caller's terminal which of the two it speaks
};

// The door's output, a byte at a time: every ESC[2J is followed by ESC[H,
// across sends; with UTF-8 every byte from 80h on goes out as its glyph.
// Control bytes and escape sequences pass as they are.
class CallerOutput {
 public:
  // The most bytes one door byte becomes: a glyph of the basic plane takes
  // three, and the J that ends a clear brings ESC[H behind it.
  static constexpr size_t longestForm = 4;

  void setCharset(CallerCharset charset) { utf8_ = charset == CallerCharset::utf8; }
  // For a telnet line written straight (see StreamLine::sendSpace): the form
  // as it goes on the wire, every byte 255 in it doubled.
  void setDoublesIac(bool on) { doublesIac_ = on; }
  // Writes the caller's form of a byte to out, which has room for the
  // longest; how many bytes it took.
  size_t put(uint8_t byte, uint8_t* out);
  // The caller's form of as many of n bytes as fit in space bytes of the
  // line's, where a byte 255 costs two (telnet doubles it) and a byte's form
  // goes whole or not at all, written to out, which has room for the longest
  // form of each of the n; how many bytes it took, and in written the form's
  // length (with 255 doubled where it doubles them).
  size_t put(const uint8_t* bytes, size_t n, uint8_t* out, size_t space, size_t& written);

 private:
  // From the start of bytes, the run that needs no look at a clear: bytes
  // other than ESC (and 255 in code page 437), as far as they fit in space;
  // how many, with their form written to out and its cost taken from space.
  // (Outside a clear, a byte that is not ESC leaves the match where it is, at
  // nothing, and goes out as put writes it.) The scans skip the bytes that go
  // out as they are, a word at a time.
  size_t putPlain(const uint8_t* bytes, size_t n, uint8_t* out, size_t& space) const {
    if (utf8_) return putPlainGlyphs(bytes, n, out, space);
    size_t count = findEscapeOrIac(bytes, n < space ? n : space);
    std::memcpy(out, bytes, count);
    space -= count;
    return count;
  }
  // The same in UTF-8, where the glyphs' forms need no look at a clear either.
  static size_t putPlainGlyphs(const uint8_t* bytes, size_t n, uint8_t* out, size_t& space);
  // One byte, if its form fits in space; whether it did.
  bool putOne(uint8_t byte, uint8_t* out, size_t& space, size_t& written);

  bool utf8_ = false;
  bool doublesIac_ = false;
  size_t clearMatched_ = 0;  // how much of ESC[2J the last bytes were
};

// The caller's input: with UTF-8 a character becomes its code page 437 byte,
// however the reads cut it, and one with no glyph there is dropped.
class CallerInput {
 public:
  void setCharset(CallerCharset charset) { utf8_ = charset == CallerCharset::utf8; }
  // The door's byte that a byte of the caller's completes, or -1 while a
  // character is incomplete, malformed or without a glyph.
  int take(uint8_t byte);

 private:
  bool utf8_ = false;
  TypedText utf8Text_{TypedCharset::utf8};
};

}  // namespace pc::host
