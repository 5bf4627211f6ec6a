// UTF-8 (RFC 3629) decoded here rather than by curses, whose wide-character
// read stops for good at a malformed byte.
#include "pc/host/typed_text.h"

#include <wchar.h>

#include <optional>

#include "pc/cp437.h"
#include "pc/host/key_decoder.h"

namespace pc::host {
namespace {

int inputOf(char32_t ch) {
  std::optional<uint8_t> byte = cp437FromUnicode(ch);
  return byte ? int(*byte) : -1;
}

// The continuation bytes that follow a lead byte, -1 for a byte that cannot
// start a character (a continuation byte, C0h, C1h, F5h-FFh).
int continuationsAfter(uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) return 2;
  if (lead >= 0xF0 && lead <= 0xF4) return 3;
  return -1;
}

}  // namespace

int TypedText::take(uint8_t byte) {
  if (byte < 0x80) {
    continuations_ = 0;
    return byte;
  }
  switch (charset_) {
    case TypedCharset::utf8:
      return takeUtf8(byte);
    case TypedCharset::ascii:
      return metaBit | (byte & 0x7F);
    case TypedCharset::singleByte: {
      wint_t wide = btowc(byte);
      return wide == WEOF ? -1 : inputOf(char32_t(wide));
    }
  }
  return -1;
}

int TypedText::takeUtf8(uint8_t byte) {
  bool continuation = (byte & 0xC0) == 0x80;
  if (continuation && continuations_ > 0) {
    pending_ = pending_ << 6 | (byte & 0x3F);
    return --continuations_ == 0 ? inputOf(pending_) : -1;
  }
  int needed = continuation ? -1 : continuationsAfter(byte);
  continuations_ = needed > 0 ? needed : 0;
  pending_ = needed > 0 ? char32_t(byte & (0x3F >> needed)) : 0;
  return -1;
}

}  // namespace pc::host
