// The ANSI driver on a machine's screen: text, cursor sequences, erasing,
// colours, and that every effect passes through int 10h.
#include "pc/ansi_console.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "pc/machine.h"
#include "tests/pc/fakes.h"

namespace {

using pc_test::call;

class AnsiConsoleTest : public ::testing::Test {
 protected:
  void put(std::string_view text) {
    for (char ch : text) m.ansi().put(uint8_t(ch));
  }
  void moveTo(int row, int column) {
    pc::Registers r = call(0x02, 0, 0, 0, uint16_t(row << 8 | column));
    pc::intr(0x10, r);
  }
  // Every cell 'x' in attribute 1Fh.
  void fillScreen() {
    moveTo(0, 0);
    pc::Registers r = call(0x09, 'x', 0x1F, 80 * 25);
    pc::intr(0x10, r);
  }
  void expectCursor(int row, int column) {
    EXPECT_EQ(m.video().cursorRow(), row);
    EXPECT_EQ(m.video().cursorColumn(), column);
  }
  const pc::Cell& cell(int row, int column) { return m.video().cell(row, column); }

  pc::Machine m;
};

TEST_F(AnsiConsoleTest, TextIsWrittenInTheCurrentAttribute) {
  put("\033[1;31mHi");
  EXPECT_EQ(cell(0, 0), (pc::Cell{'H', 0x0C}));
  EXPECT_EQ(cell(0, 1), (pc::Cell{'i', 0x0C}));
  expectCursor(0, 2);
}

TEST_F(AnsiConsoleTest, ControlCodesWithoutAMeaningShowAsGlyphs) {
  put("\x01\x1A");
  EXPECT_EQ(cell(0, 0).ch, 0x01);
  EXPECT_EQ(cell(0, 1).ch, 0x1A);
  expectCursor(0, 2);
}

TEST_F(AnsiConsoleTest, CarriageReturnLineFeedAndBackspace) {
  put("abc\bX\r\nnext");
  EXPECT_EQ(m.video().rowText(0).substr(0, 3), "abX");
  EXPECT_EQ(m.video().rowText(1).substr(0, 4), "next");
  expectCursor(1, 4);
}

TEST_F(AnsiConsoleTest, TabMovesToTheNextMultipleOfEight) {
  put("\033[44mab\tc");
  expectCursor(0, 9);
  EXPECT_EQ(cell(0, 8).ch, 'c');
  EXPECT_EQ(cell(0, 5), (pc::Cell{' ', 0x17}));
}

TEST_F(AnsiConsoleTest, CursorPositionIsOneBasedAndClamped) {
  struct Case {
    const char* sequence;
    int row, column;
  } cases[] = {
      {"\033[5;10H", 4, 9}, {"\033[5;10f", 4, 9}, {"\033[H", 0, 0},        {"\033[;7H", 0, 6},
      {"\033[12H", 11, 0},  {"\033[0;0H", 0, 0},  {"\033[99;99H", 24, 79}, {"\033[25;80f", 24, 79},
  };
  for (const Case& c : cases) {
    moveTo(10, 10);
    put(c.sequence);
    SCOPED_TRACE(c.sequence + 1);
    expectCursor(c.row, c.column);
  }
}

TEST_F(AnsiConsoleTest, CursorMovesStopAtTheEdges) {
  struct Case {
    const char* sequence;
    int row, column;
  } cases[] = {
      {"\033[A", 9, 40},   {"\033[3A", 7, 40},   {"\033[20A", 0, 40}, {"\033[0A", 9, 40},
      {"\033[2B", 12, 40}, {"\033[30B", 24, 40}, {"\033[5C", 10, 45}, {"\033[99C", 10, 79},
      {"\033[D", 10, 39},  {"\033[50D", 10, 0},
  };
  for (const Case& c : cases) {
    moveTo(10, 40);
    put(c.sequence);
    SCOPED_TRACE(c.sequence + 1);
    expectCursor(c.row, c.column);
  }
}

TEST_F(AnsiConsoleTest, ClearScreenBlanksEverythingAndHomesTheCursor) {
  fillScreen();
  moveTo(12, 30);
  put("\033[1;33;44m\033[2J");
  for (int row = 0; row < 25; ++row) EXPECT_EQ(m.video().rowText(row), std::string(80, ' '));
  EXPECT_EQ(cell(0, 0).attr, 0x07);
  EXPECT_EQ(cell(24, 79).attr, 0x07);
  expectCursor(0, 0);
}

TEST_F(AnsiConsoleTest, EraseBelowAndAboveTheCursor) {
  fillScreen();
  moveTo(10, 40);
  put("\033[J");
  EXPECT_EQ(cell(10, 39).ch, 'x');
  EXPECT_EQ(cell(10, 40), (pc::Cell{' ', 0x07}));
  EXPECT_EQ(m.video().rowText(11), std::string(80, ' '));
  EXPECT_EQ(m.video().rowText(24), std::string(80, ' '));
  EXPECT_EQ(m.video().rowText(9), std::string(80, 'x'));
  expectCursor(10, 40);

  fillScreen();
  moveTo(10, 40);
  put("\033[1J");
  EXPECT_EQ(m.video().rowText(0), std::string(80, ' '));
  EXPECT_EQ(m.video().rowText(9), std::string(80, ' '));
  EXPECT_EQ(cell(10, 40).ch, ' ');
  EXPECT_EQ(cell(10, 41).ch, 'x');
  EXPECT_EQ(m.video().rowText(11), std::string(80, 'x'));
  expectCursor(10, 40);
}

TEST_F(AnsiConsoleTest, EraseInLineUsesTheCurrentAttribute) {
  struct Case {
    const char* sequence;
    int first, last;  // the blanked columns
  } cases[] = {{"\033[K", 10, 79}, {"\033[0K", 10, 79}, {"\033[1K", 0, 10}, {"\033[2K", 0, 79}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sequence + 1);
    fillScreen();
    put("\033[0;1;44m");
    moveTo(3, 10);
    put(c.sequence);
    for (int column = 0; column < 80; ++column) {
      bool blanked = column >= c.first && column <= c.last;
      EXPECT_EQ(cell(3, column), (blanked ? pc::Cell{' ', 0x1F} : pc::Cell{'x', 0x1F})) << column;
    }
    EXPECT_EQ(m.video().rowText(4), std::string(80, 'x'));
    expectCursor(3, 10);
  }
}

TEST_F(AnsiConsoleTest, GraphicRenditionGivesPcAttributes) {
  struct Case {
    const char* sequence;
    uint8_t attribute;
  } cases[] = {
      // The door's colour strings, each one giving its own index as attribute.
      {"\033[0m", 0x07},
      {"\033[34;40m", 0x01},
      {"\033[0;32m", 0x02},
      {"\033[0;36m", 0x03},
      {"\033[0;31m", 0x04},
      {"\033[0;35m", 0x05},
      {"\033[0;33m", 0x06},
      {"\033[0;37m", 0x07},
      {"\033[1;30m", 0x08},
      {"\033[1;34m", 0x09},
      {"\033[1;32m", 0x0A},
      {"\033[1;36m", 0x0B},
      {"\033[1;31m", 0x0C},
      {"\033[1;35m", 0x0D},
      {"\033[1;33m", 0x0E},
      {"\033[1;37m", 0x0F},
      {"\033[0;30;47m", 0x70},
      // Other renditions.
      {"\033[1;31m\033[m", 0x07},
      {"\033[1;31m\033[22m", 0x04},
      {"\033[5;32m", 0x82},
      {"\033[5m\033[25m", 0x07},
      {"\033[31;44m\033[7m", 0x41},
      {"\033[1;36;41;5m", 0xCB},
      {"\033[33;42m\033[39m", 0x27},
      {"\033[33;42m\033[49m", 0x06},
      {"\033[1;37;44m\033[0m", 0x07},
      {"\033[1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;31m", 0x0C},
  };
  for (const Case& c : cases) {
    put("\033[0m");
    put(c.sequence);
    EXPECT_EQ(m.ansi().attribute(), c.attribute) << c.sequence + 1;
  }
}

TEST_F(AnsiConsoleTest, SaveAndRestoreCursor) {
  moveTo(5, 6);
  put("\033[s\033[20;70Hmore\033[u");
  expectCursor(5, 6);
}

TEST_F(AnsiConsoleTest, UnknownSequencesAreSwallowed) {
  moveTo(2, 2);
  put("\033[6n\033[?7h\033[=3h\033[1;2;3zok");
  EXPECT_EQ(m.video().rowText(2).substr(0, 6), "  ok  ");
  expectCursor(2, 4);
}

TEST_F(AnsiConsoleTest, EscapeNotFollowedByBracketShowsTheByte) {
  put("\033X\033\033[2Cy");
  EXPECT_EQ(m.video().rowText(0).substr(0, 4), "X  y");
}

TEST_F(AnsiConsoleTest, ControlCodeInsideASequenceEndsIt) {
  put("ab\033[3\rc");
  EXPECT_EQ(m.video().rowText(0).substr(0, 2), "cb");
  put("\033[1;31mz");
  EXPECT_EQ(cell(0, 1), (pc::Cell{'z', 0x0C}));  // the parser is back in step
}

TEST_F(AnsiConsoleTest, TextWrapsAtColumn80AndScrollsAtTheBottom) {
  moveTo(24, 0);
  put(std::string(80, 'a') + "b");
  EXPECT_EQ(m.video().rowText(23), std::string(80, 'a'));
  EXPECT_EQ(cell(24, 0).ch, 'b');
  expectCursor(24, 1);
}

// A hook on int 10h that counts the services it sees and chains on.
class VideoHookTest : public AnsiConsoleTest {
 protected:
  void SetUp() override {
    pc::Handler previous = pc::getVector(0x10);
    pc::setVector(0x10, [this, previous](pc::Registers& r) {
      ++services[r.ah()];
      if (r.ah() == 0x0E) teletype.push_back(char(r.al()));
      previous(r);
    });
  }
  std::map<int, int> services;
  std::string teletype;
};

TEST_F(VideoHookTest, TheHookSeesEveryWrite) {
  put("AB\r\n\a\033[2J");
  EXPECT_EQ(services[0x09], 2);
  EXPECT_EQ(services[0x06], 1);
  EXPECT_EQ(teletype, "\r\n\a");
  EXPECT_EQ(m.video().rowText(0), std::string(80, ' '));
}

TEST_F(VideoHookTest, WrapAtTheEndOfARowIsCarriageReturnAndLineFeed) {
  moveTo(3, 0);
  put(std::string(81, 'w'));
  EXPECT_EQ(teletype, "\r\n");
  expectCursor(4, 1);
}

TEST_F(VideoHookTest, AHookThatKeepsAWindowHoldsTheDriver) {
  // A window of rows 0-9: line feeds on its last row scroll it, not the screen.
  pc::Handler previous = pc::getVector(0x10);
  pc::setVector(0x10, [previous](pc::Registers& r) {
    if (r.ah() == 0x0E && r.al() == '\n') {
      pc::Registers at = call(0x03);
      previous(at);
      if (at.dh() >= 9) {
        pc::Registers scroll = call(0x06, 1, 0x0700, 0x0000, 0x094F);
        previous(scroll);
        return;
      }
    }
    previous(r);
  });
  moveTo(20, 0);
  put("status");
  moveTo(9, 0);
  put("one\r\ntwo");
  EXPECT_EQ(m.video().rowText(8).substr(0, 3), "one");
  EXPECT_EQ(m.video().rowText(9).substr(0, 3), "two");
  EXPECT_EQ(m.video().rowText(20).substr(0, 6), "status");
}

}  // namespace
