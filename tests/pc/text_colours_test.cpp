// The PC's text attributes as the sysop's terminal shows them: curses
// colours, colour pairs and cell styles for terminals with and without colour.
#include "pc/host/text_colours.h"

#include <gtest/gtest.h>

#include <set>

namespace pc::host {
namespace {

// Pins down how a PC attribute byte becomes a curses pair and cell style on terminals of differing
// ability. A scheme is chosen first, from the terminal's colour and pair counts; cellStyle then
// turns an attribute into a pair number with bold, blink and reverse, and pairColours turns that
// pair back into two curses colours. The tests go round this path, so they need not fix how pairs
// are numbered. Beneath it lies cursesColour, which swaps bits 0 and 2, since the PC keeps blue in
// bit 0 and curses keeps red there: blue 1 becomes 4.
TEST(TextColours, PcColoursInCursesOrder) {
  const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(cursesColour(pc), expected[pc]) << pc;
}

struct SchemeCase {
  bool hasColours;
  int colours, pairs;
  // 16 when bright colours have numbers of their own, 8 when bright has to be shown as bold, 0
  // without colour.
  int foregrounds;
  // With 64 pairs the numbers run from 0 to 63, so 8 x 8 combinations fit only if pair 0 carries
  // one of them. With 256 pairs it can be left alone.
  bool pairZero;
};

void PrintTo(const SchemeCase& c, std::ostream* os) {
  *os << c.colours << " colours, " << c.pairs << " pairs";
}

class ColourSchemes : public testing::TestWithParam<SchemeCase> {};

TEST_P(ColourSchemes, FitTheTerminal) {
  const SchemeCase& c = GetParam();
  ColourScheme scheme = chooseColourScheme(c.hasColours, c.colours, c.pairs);
  EXPECT_EQ(scheme.foregrounds, c.foregrounds);
  EXPECT_EQ(scheme.greyOnBlackIsPairZero, c.pairZero);
  if (c.hasColours) {
    EXPECT_LT(highestPair(scheme), c.pairs);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, ColourSchemes,
    testing::Values(SchemeCase{true, 256, 65536, 16, false}, SchemeCase{true, 16, 256, 16, false},
                    SchemeCase{true, 16, 64, 8, true}, SchemeCase{true, 8, 64, 8, true},
                    SchemeCase{true, 8, 256, 8, false}, SchemeCase{false, 0, 0, 0, false}));

// Every attribute gets a pair that holds its colours, bright shown as a
// colour of its own or as bold, and blink from bit 7.
struct NamedScheme {
  const char* name;
  ColourScheme scheme;
};

void PrintTo(const NamedScheme& s, std::ostream* os) {
  *os << s.name;
}

class AttributeStyles : public testing::TestWithParam<NamedScheme> {};

TEST_P(AttributeStyles, EveryAttributeShowsItsColours) {
  const ColourScheme& scheme = GetParam().scheme;
  for (int attr = 0; attr < 256; ++attr) {
    SCOPED_TRACE(testing::Message() << "attribute " << std::hex << attr);
    CellStyle style = cellStyle(scheme, uint8_t(attr));
    // Bits 0 to 3 are the foreground, 4 to 6 the background: 9Eh is 14 on 1, blinking.
    int foreground = attr & 0x0F, background = (attr >> 4) & 7;
    bool brightAsColour = scheme.foregrounds == 16;
    EXPECT_EQ(style.blink, (attr & 0x80) != 0);
    EXPECT_EQ(style.bold, !brightAsColour && (foreground & 8) != 0);
    EXPECT_FALSE(style.reverse);
    int shownForeground = brightAsColour ? foreground : foreground & 7;
    // Pair 0 is judged by the attribute instead of through pairColours: it may stand for grey (7)
    // on black alone, which with 8 foregrounds covers 07h and, with bold, 0Fh.
    if (style.pair == 0) {
      EXPECT_TRUE(scheme.greyOnBlackIsPairZero);
      EXPECT_EQ(shownForeground, 7);
      EXPECT_EQ(background, 0);
      continue;
    }
    EXPECT_LE(style.pair, highestPair(scheme));
    PairColours colours = pairColours(scheme, style.pair);
    EXPECT_EQ(colours.foreground, cursesColour(shownForeground));
    EXPECT_EQ(colours.background, cursesColour(background));
  }
}

INSTANTIATE_TEST_SUITE_P(Schemes, AttributeStyles,
                         testing::Values(NamedScheme{"BrightColours", {.foregrounds = 16}},
                                         NamedScheme{"BrightAsBold", {.foregrounds = 8}},
                                         NamedScheme{
                                             "PairZeroGreyOnBlack",
                                             {.foregrounds = 8, .greyOnBlackIsPairZero = true}}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST(TextColours, DifferentColoursNeverShareAPair) {
  for (ColourScheme scheme : {ColourScheme{.foregrounds = 16}, ColourScheme{.foregrounds = 8},
                              ColourScheme{.foregrounds = 8, .greyOnBlackIsPairZero = true}}) {
    std::set<int> pairs;
    for (int attr = 0; attr < 0x80; ++attr) {
      if (scheme.foregrounds == 8 && (attr & 0x08)) continue;  // bright is bold there
      pairs.insert(cellStyle(scheme, uint8_t(attr)).pair);
    }
    // A pair used twice would leave the set smaller than 16 x 8 = 128 or 8 x 8 = 64.
    EXPECT_EQ(pairs.size(), size_t(scheme.foregrounds * 8));
  }
}

// Without colours a background can only be hinted at: 70h turns into reverse, foreground bit 3
// into bold, and F0h into blink with reverse.
TEST(TextColours, WithoutColourBackgroundsAreReversed) {
  ColourScheme mono{.foregrounds = 0};
  EXPECT_EQ(cellStyle(mono, 0x70), (CellStyle{.reverse = true}));
  EXPECT_EQ(cellStyle(mono, 0x0F), (CellStyle{.bold = true}));
  EXPECT_EQ(cellStyle(mono, 0x07), CellStyle{});
  EXPECT_EQ(cellStyle(mono, 0xF0), (CellStyle{.blink = true, .reverse = true}));
}

}  // namespace
}  // namespace pc::host
