// Code page 437 as the sysop's terminal shows it: a glyph and an ASCII
// fallback for each byte, and typed characters back to their bytes.
#include "pc/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace pc {
namespace {

struct GlyphCase {
  uint8_t byte;
  char32_t glyph;
  char ascii;
};

// GoogleTest finds this by its argument's type and uses it to show the parameter of a failed case.
// The cast to int matters: a uint8_t would go out as a character, not as a number such as c4.
void PrintTo(const GlyphCase& c, std::ostream* os) {
  *os << "byte " << std::hex << int(c.byte);
}

class Cp437Glyphs : public testing::TestWithParam<GlyphCase> {};

TEST_P(Cp437Glyphs, MapsToUnicodeAndAscii) {
  // Compared as plain numbers, so that a mismatch is reported as two code points.
  EXPECT_EQ(uint32_t(cp437ToUnicode(GetParam().byte)), uint32_t(GetParam().glyph));
  EXPECT_EQ(cp437ToAscii(GetParam().byte), GetParam().ascii);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, Cp437Glyphs,
    testing::Values(GlyphCase{0xC4, U'\u2500', '-'}, GlyphCase{0xB3, U'\u2502', '|'},
                    GlyphCase{0xDB, U'\u2588', '#'}, GlyphCase{0xAE, U'\u00AB', '<'},
                    GlyphCase{0xCD, U'\u2550', '-'}, GlyphCase{0xBA, U'\u2551', '|'},
                    GlyphCase{0xC9, U'\u2554', '+'}, GlyphCase{0xC5, U'\u253C', '+'},
                    GlyphCase{0xB0, U'\u2591', '#'}, GlyphCase{0xB2, U'\u2593', '#'},
                    GlyphCase{0xDC, U'\u2584', '#'}, GlyphCase{0xDF, U'\u2580', '#'},
                    GlyphCase{0x82, U'\u00E9', 'e'}, GlyphCase{0x99, U'\u00D6', 'O'},
                    GlyphCase{0xA4, U'\u00F1', 'n'}, GlyphCase{0xE1, U'\u00DF', 'B'},
                    GlyphCase{0x01, U'\u263A', 'o'}, GlyphCase{0x03, U'\u2665', '*'},
                    GlyphCase{0x1A, U'\u2192', '>'}, GlyphCase{0x1F, U'\u25BC', 'v'},
                    GlyphCase{0x7F, U'\u2302', '^'}, GlyphCase{0x00, U' ', ' '},
                    GlyphCase{0x20, U' ', ' '}, GlyphCase{0x41, U'A', 'A'},
                    GlyphCase{0xFE, U'\u25A0', '#'}, GlyphCase{0xFF, U'\u00A0', ' '}));

// insert() reports false for a glyph already in the set, so a clash is shown at the later of the
// two bytes. NUL stays out because it shows as a space, just as 20h does; FFh is a no-break space
// and so counts as different.
TEST(Cp437, EveryByteButTheNulHasAGlyphOfItsOwn) {
  std::set<char32_t> seen;
  for (int b = 1; b < 256; ++b) {
    EXPECT_TRUE(seen.insert(cp437ToUnicode(uint8_t(b))).second) << "byte " << std::hex << b;
  }
}

TEST(Cp437, TypedCharactersMapBackToTheirBytes) {
  // Below 80h a typed character is its own byte and not looked up by glyph: 01h comes back from
  // U+0001, though it is drawn as U+263A.
  for (int b = 0; b < 0x80; ++b) EXPECT_EQ(cp437FromUnicode(char32_t(b)), uint8_t(b));
  for (int b = 0x80; b < 0x100; ++b) {
    EXPECT_EQ(cp437FromUnicode(cp437ToUnicode(uint8_t(b))), uint8_t(b)) << std::hex << b;
  }
  // A character outside the code page gives no byte at all, not a substitute.
  EXPECT_EQ(cp437FromUnicode(U'\u4E00'), std::nullopt);
  EXPECT_EQ(cp437FromUnicode(U'\u20AC'), std::nullopt);  // the euro came later
}

}  // namespace
}  // namespace pc
