// Code page 437, the character set of the PC's text mode: every byte as the
// glyph the video adapter draws (a Unicode code point) and as the nearest
// printable ASCII character, for terminals that cannot show Unicode; and
// the UTF-8 form of a glyph, as today's terminals and files want it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace pc {

// The glyph of a byte. 00h and 20h are blanks; 01h-1Fh and 7Fh are the
// symbols the adapter draws for them, not control characters.
char32_t cp437ToUnicode(uint8_t byte);
// The nearest printable ASCII character of a byte: '-' and '|' for lines,
// '+' for corners and junctions, '#' for blocks, base letters for accented.
char cp437ToAscii(uint8_t byte);
// The byte of a typed character: ASCII as itself, anything else by its glyph
// among 80h-FFh; nothing when the character set has no such glyph.
std::optional<uint8_t> cp437FromUnicode(char32_t ch);

// The longest UTF-8 form of a glyph: every glyph is in the basic plane.
constexpr size_t longestUtf8Form = 3;
// The UTF-8 form of a code point of the basic plane (RFC 3629) written to
// out, which has room for the longest; its length.
size_t utf8Form(char32_t ch, uint8_t* out);

}  // namespace pc
