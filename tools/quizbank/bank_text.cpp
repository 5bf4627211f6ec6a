// Bank source text: UTF-8 to code page 437 bytes and back (RFC 3629).
#include "tools/quizbank/bank_text.h"

#include <cstdint>
#include <cstdio>

#include "pc/cp437.h"

namespace quizbank {
namespace {

constexpr unsigned char firstPrintable = 0x20, lastAscii = 0x7E, firstGlyph = 0x80;

// One UTF-8 character from text at i, moving i past it; nothing when the
// bytes there are not the shortest form of a character.
std::optional<char32_t> nextCharacter(std::string_view text, size_t& i) {
  auto lead = uint8_t(text[i++]);
  if (lead < 0x80) return lead;
  size_t length = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  if (length == 0 || lead >= 0xF8) return std::nullopt;
  char32_t ch = lead & (0x3F >> length);
  for (size_t k = 0; k < length; ++k, ++i) {
    if (i >= text.size() || (uint8_t(text[i]) & 0xC0) != 0x80) return std::nullopt;
    ch = ch << 6 | (uint8_t(text[i]) & 0x3F);
  }
  constexpr char32_t shortest[] = {0, 0x80, 0x800, 0x10000};
  if (ch < shortest[length] || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return std::nullopt;
  return ch;
}

std::string codePoint(char32_t ch) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", unsigned(ch));
  return text;
}

}  // namespace

bool storable(unsigned char byte) {
  return (byte >= firstPrintable && byte <= lastAscii) || byte >= firstGlyph;
}

StoredText storedText(std::string_view utf8) {
  StoredText out;
  for (size_t i = 0; i < utf8.size();) {
    std::optional<char32_t> ch = nextCharacter(utf8, i);
    if (!ch) {
      out.problem = "bytes that are not UTF-8";
      return out;
    }
    std::optional<uint8_t> byte = pc::cp437FromUnicode(*ch);
    if (!byte || !storable(*byte)) {
      out.problem = "the character " + codePoint(*ch) + ", which code page 437 does not have";
      if (*ch < firstPrintable || *ch == 0x7F)
        out.problem = "a control character (" + codePoint(*ch) + ")";
      return out;
    }
    out.bytes += char(*byte);
  }
  return out;
}

std::string sourceText(std::string_view cp437) {
  std::string out;
  for (char byte : cp437) {
    auto b = uint8_t(byte);
    uint8_t form[pc::longestUtf8Form];
    size_t length = pc::utf8Form(b < firstGlyph ? char32_t(b) : pc::cp437ToUnicode(b), form);
    out.append(reinterpret_cast<const char*>(form), length);
  }
  return out;
}

}  // namespace quizbank
