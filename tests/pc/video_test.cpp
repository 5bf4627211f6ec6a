// The BIOS video services on a bare adapter: cells, cursor, scrolling.
#include "pc/video.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "tests/pc/fakes.h"

namespace {

using pc_test::call;

// The helpers reach the adapter through its registers, given to call in the order AH, AL, BX, CX,
// DX, and the tests read the result back from the cells, row texts and cursor. GoogleTest builds a
// new fixture for each test, so no screen content or bell carries over.
class VideoTest : public ::testing::Test {
 protected:
  // Works on its own copy of the registers and returns it, so a caller can check both what the
  // service set and what it left alone.
  pc::Registers service(pc::Registers r) {
    video.service(r);
    return r;
  }
  // The row goes in DH and the column in DL: row 12, column 34 is 0x0C22. Each must fit in a byte.
  void moveTo(int row, int column) { service(call(0x02, 0, 0, 0, uint16_t(row << 8 | column))); }
  void write(char ch, uint8_t attr, int count) {
    service(call(0x09, uint8_t(ch), attr, uint16_t(count)));
  }
  void type(std::string_view text) {
    for (char ch : text) service(call(0x0E, uint8_t(ch)));
  }
  // Each row filled with its own letter, 'A' on row 0, in attribute 1Fh.
  void fillRows() {
    for (int row = 0; row < pc::Video::rows; ++row) {
      moveTo(row, 0);
      // A count of 80 from column 0 fills exactly one row. The service leaves the cursor where it
      // was, so after the last row it stands at 24,0 and tests must move it themselves.
      write(char('A' + row), 0x1F, pc::Video::columns);
    }
  }
  void expectCursor(int row, int column) {
    EXPECT_EQ(video.cursorRow(), row);
    EXPECT_EQ(video.cursorColumn(), column);
  }

  pc::Video video;
};

TEST_F(VideoTest, StartsBlankInLightGreyWithCursorHome) {
  EXPECT_EQ(video.rowText(0), std::string(80, ' '));
  EXPECT_EQ(video.cell(24, 79), (pc::Cell{' ', 0x07}));
  expectCursor(0, 0);
}

TEST_F(VideoTest, SetCursorClampsToTheScreen) {
  // Row and column are clamped independently: 30,5 keeps its column and becomes 24,5, while 2,200
  // keeps its row and becomes 2,79.
  struct Case {
    int row, column, wantRow, wantColumn;
  } cases[] = {{3, 7, 3, 7}, {24, 79, 24, 79}, {30, 5, 24, 5}, {2, 200, 2, 79}, {255, 255, 24, 79}};
  for (const Case& c : cases) {
    moveTo(c.row, c.column);
    SCOPED_TRACE(testing::Message() << "request " << c.row << "," << c.column);
    expectCursor(c.wantRow, c.wantColumn);
  }
}

TEST_F(VideoTest, ReadCursorGivesPositionAndShape) {
  moveTo(12, 34);
  pc::Registers r = service(call(0x03));
  EXPECT_EQ(r.dh(), 12);
  EXPECT_EQ(r.dl(), 34);
  EXPECT_EQ(r.cx, 0x0607);
}

TEST_F(VideoTest, WriteCharRepeatsAlongRowsWithoutMovingTheCursor) {
  moveTo(2, 78);
  write('*', 0x4E, 5);
  expectCursor(2, 78);
  EXPECT_EQ(video.cell(2, 77), (pc::Cell{' ', 0x07}));
  // Five cells from 2,78 are two at the end of row 2 and three at the start of row 3; the
  // neighbours on both sides must stay blank.
  for (auto [row, column] : {std::pair{2, 78}, {2, 79}, {3, 0}, {3, 1}, {3, 2}}) {
    EXPECT_EQ(video.cell(row, column), (pc::Cell{'*', 0x4E})) << row << "," << column;
  }
  EXPECT_EQ(video.cell(3, 3), (pc::Cell{' ', 0x07}));
}

TEST_F(VideoTest, WriteCharStopsAtTheEndOfTheScreen) {
  fillRows();
  moveTo(24, 78);
  // Only columns 78 and 79 are left for the ten characters. The other eight are dropped: they
  // neither wrap to row 0 nor scroll the screen.
  write('#', 0x70, 10);
  EXPECT_EQ(video.rowText(24).substr(76), "YY##");
  EXPECT_EQ(video.rowText(0), std::string(80, 'A'));
  expectCursor(24, 78);
}

TEST_F(VideoTest, TeletypeWritesKeepingTheCellAttribute) {
  // Colours the row without moving the cursor, so the text typed next starts at column 0 on cells
  // that differ from the default 0x07.
  write(' ', 0x1E, 80);
  type("Hi");
  EXPECT_EQ(video.cell(0, 0), (pc::Cell{'H', 0x1E}));
  EXPECT_EQ(video.cell(0, 1), (pc::Cell{'i', 0x1E}));
  expectCursor(0, 2);
}

TEST_F(VideoTest, TeletypeControlCodesMoveTheCursorAndWriteNothing) {
  // Backspace stops at column 0 instead of going up a row, and a line feed keeps its column, so a
  // new line at the left edge takes both CR and LF.
  struct Case {
    const char* name;
    char ch;
    int row, column, wantRow, wantColumn;
  } cases[] = {
      {"BS", '\b', 3, 5, 3, 4},   {"BS at column 0", '\b', 3, 0, 3, 0}, {"CR", '\r', 3, 40, 3, 0},
      {"LF", '\n', 3, 40, 4, 40}, {"BEL", '\a', 3, 40, 3, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    moveTo(c.row, c.column);
    type(std::string(1, c.ch));
    expectCursor(c.wantRow, c.wantColumn);
    // A code drawn as a character would show up in the otherwise blank row.
    EXPECT_EQ(video.rowText(c.row), std::string(80, ' '));
  }
}

TEST_F(VideoTest, TeletypeBelRingsTheBell) {
  int bells = 0;
  video.setBell([&] { ++bells; });
  type("\a\a");
  EXPECT_EQ(bells, 2);
}

TEST_F(VideoTest, TeletypeWrapsAtTheEndOfARow) {
  moveTo(5, 79);
  // 'X' fills the last column and takes the cursor to 6,0, where 'Y' is written.
  type("XY");
  EXPECT_EQ(video.cell(5, 79).ch, 'X');
  EXPECT_EQ(video.cell(6, 0).ch, 'Y');
  expectCursor(6, 1);
}

TEST_F(VideoTest, LineFeedOnTheLastRowScrollsTheScreen) {
  fillRows();
  moveTo(24, 3);
  write('Y', 0x2E, 1);  // the cell under the cursor gives the new row's attribute
  type("\n");
  EXPECT_EQ(video.rowText(0), std::string(80, 'B'));
  EXPECT_EQ(video.rowText(23), std::string(80, 'Y'));
  EXPECT_EQ(video.cell(23, 3), (pc::Cell{'Y', 0x2E}));
  EXPECT_EQ(video.rowText(24), std::string(80, ' '));
  EXPECT_EQ(video.cell(24, 0).attr, 0x2E);
  EXPECT_EQ(video.cell(24, 79).attr, 0x2E);
  expectCursor(24, 3);
}

TEST_F(VideoTest, WrapOnTheLastRowScrollsTheScreen) {
  fillRows();
  moveTo(24, 0);
  write('Y', 0x5A, 1);
  // The two ends of the row now differ, 0x5A at column 0 and 0x1F here, so the colour of the new
  // row tells which cell it was taken from.
  moveTo(24, 79);
  type("Z");
  EXPECT_EQ(video.rowText(23), std::string(79, 'Y') + "Z");
  EXPECT_EQ(video.rowText(24), std::string(80, ' '));
  EXPECT_EQ(video.cell(24, 40).attr, 0x5A);  // taken at column 0, where the cursor went
  expectCursor(24, 0);
}

TEST_F(VideoTest, ScrollWithZeroLinesClearsOnlyTheArea) {
  fillRows();
  moveTo(7, 7);
  service(call(0x06, 0, 0x4700, 0x0205, 0x040A));  // rows 2-4, columns 5-10
  for (int row = 2; row <= 4; ++row) {
    std::string want(80, char('A' + row));
    // Both corners belong to the window, so columns 5 to 10 are six cells; column 11 is the first
    // one outside and keeps its attribute.
    want.replace(5, 6, 6, ' ');
    EXPECT_EQ(video.rowText(row), want);
    EXPECT_EQ(video.cell(row, 5).attr, 0x47);
    EXPECT_EQ(video.cell(row, 11).attr, 0x1F);
  }
  EXPECT_EQ(video.rowText(1), std::string(80, 'B'));
  EXPECT_EQ(video.rowText(5), std::string(80, 'F'));
  expectCursor(7, 7);
}

TEST_F(VideoTest, ScrollMovesRowsUpInsideTheWindow) {
  fillRows();
  // Rows 10 to 14 hold K to O. Moved up by two, M, N and O land on rows 10 to 12 and rows 13 and
  // 14 become blank, while J above and P below stay.
  service(call(0x06, 2, 0x0700, 0x0A00, 0x0E4F));  // two lines, rows 10-14
  EXPECT_EQ(video.rowText(9), std::string(80, 'J'));
  EXPECT_EQ(video.rowText(10), std::string(80, 'M'));
  EXPECT_EQ(video.rowText(12), std::string(80, 'O'));
  EXPECT_EQ(video.rowText(13), std::string(80, ' '));
  EXPECT_EQ(video.rowText(14), std::string(80, ' '));
  EXPECT_EQ(video.rowText(15), std::string(80, 'P'));
}

TEST_F(VideoTest, ScrollAreaIsClippedToTheScreen) {
  fillRows();
  // The corner at row 64, column 255 is cut to 24,79. That leaves row 24 alone as the window, so
  // scrolling by one line blanks it.
  service(call(0x06, 1, 0x0700, 0x1800, 0x40FF));  // bottom-right far off the screen
  EXPECT_EQ(video.rowText(23), std::string(80, 'X'));
  EXPECT_EQ(video.rowText(24), std::string(80, ' '));
}

TEST_F(VideoTest, ScrollByMoreLinesThanTheWindowClearsIt) {
  fillRows();
  service(call(0x06, 9, 0x0700, 0x0000, 0x024F));
  for (int row = 0; row <= 2; ++row) EXPECT_EQ(video.rowText(row), std::string(80, ' '));
  EXPECT_EQ(video.rowText(3), std::string(80, 'D'));
}

TEST_F(VideoTest, GenerationChangesWithCellsAndCursorOnly) {
  uint64_t start = video.generation();
  service(call(0x03));
  // The cursor is already at home, so a move that changes nothing must leave the generation as it
  // was, just like reading the cursor.
  moveTo(0, 0);
  EXPECT_EQ(video.generation(), start);
  moveTo(1, 1);
  uint64_t moved = video.generation();
  EXPECT_NE(moved, start);
  write('x', 0x07, 1);
  EXPECT_NE(video.generation(), moved);
  uint64_t written = video.generation();
  service(call(0x06, 1));
  EXPECT_NE(video.generation(), written);
}

TEST_F(VideoTest, OtherServicesAreIgnored) {
  moveTo(4, 4);
  uint64_t before = video.generation();
  // The odd values in the registers make a change visible: an unserved function returns them as
  // they came.
  pc::Registers r = service(call(0x0F, 0x41, 0x1234, 0x5678, 0x9ABC));
  EXPECT_EQ(r.ax, 0x0F41);
  EXPECT_EQ(r.dx, 0x9ABC);
  EXPECT_EQ(video.generation(), before);
}

// A scroll of whole rows moves which row shows where rather than the cells;
// every service after such scrolls finds each cell where the screen shows
// it. A plain reference screen takes the same steps.
TEST_F(VideoTest, ServicesAfterScrollsOfWholeRowsFindTheCellsWhereTheyShow) {
  using Screen = std::array<std::array<pc::Cell, pc::Video::columns>, pc::Video::rows>;
  Screen want{};
  for (int row = 0; row < pc::Video::rows; ++row) want[row].fill({uint8_t('A' + row), 0x1F});
  fillRows();
  // What a scroll does to the reference screen.
  auto wantScroll = [&](int lines, uint8_t attr, int top, int left, int bottom, int right) {
    // Zero lines, or more than the window has, both become the window's height, so that no row
    // finds a source and all are blanked.
    if (lines == 0 || lines > bottom - top + 1) lines = bottom - top + 1;  // a clear
    // Going downwards reads each source row before it is overwritten. With two lines on rows 5 to
    // 24, row 22 takes row 24, and rows 23 and 24 turn blank.
    for (int row = top; row <= bottom; ++row) {
      for (int column = left; column <= right; ++column) {
        want[row][column] = row + lines <= bottom ? want[row + lines][column] : pc::Cell{' ', attr};
      }
    }
  };
  // Scrolls the adapter and the reference together; a step made directly on the adapter must be
  // repeated on the reference by hand.
  auto scroll = [&](int lines, uint8_t attr, int top, int left, int bottom, int right) {
    service(call(0x06, uint8_t(lines), uint16_t(attr << 8), uint16_t(top << 8 | left),
                 uint16_t(bottom << 8 | right)));
    wantScroll(lines, attr, top, left, bottom, right);
  };
  // Compares single cells and whole row texts, as both must find the moved rows. A failed ASSERT
  // leaves only this lambda, so the later steps still run.
  auto expectScreen = [&](const char* step) {
    SCOPED_TRACE(step);
    for (int row = 0; row < pc::Video::rows; ++row) {
      for (int column = 0; column < pc::Video::columns; ++column) {
        ASSERT_EQ(video.cell(row, column), want[row][column]) << row << "," << column;
      }
      std::string text;
      for (const pc::Cell& c : want[row]) text.push_back(char(c.ch));
      ASSERT_EQ(video.rowText(row), text) << row;
    }
  };
  for (int i = 0; i < 3; ++i) scroll(1, 0x07, 0, 0, 22, 79);
  expectScreen("the window above the status rows, three times");
  scroll(2, 0x30, 5, 0, 24, 79);
  expectScreen("two lines of rows 5 to 24");
  moveTo(3, 50);
  write('Q', 0x4E, 100);
  // The first 30 characters reach the end of row 3 and the other 70 fill row 4 up to column 69: i
  // = 30 gives 80 / 80 = 1 row down, column 0.
  for (int i = 0; i < 100; ++i) want[3 + (50 + i) / 80][(50 + i) % 80] = {'Q', 0x4E};
  expectScreen("a write over two rows");
  moveTo(10, 5);
  const std::string run = "a run of forty characters written at once";
  // Called directly, not through the registers. The run fills columns 5 to 45 of row 10 and leaves
  // the cursor just after it.
  video.putAndAdvance(reinterpret_cast<const uint8_t*>(run.data()), run.size(), 0x2A);
  for (size_t i = 0; i < run.size(); ++i) want[10][5 + i] = {uint8_t(run[i]), 0x2A};
  expectCursor(10, 5 + int(run.size()));
  expectScreen("a run");
  // Only columns 10 to 20 move, so here the cells themselves have to be copied between rows that
  // earlier scrolls have reordered.
  scroll(1, 0x51, 2, 10, 12, 20);
  expectScreen("part of rows 2 to 12");
  moveTo(24, 7);
  pc::Registers r = service(call(0x08));
  EXPECT_EQ(r.ax, want[24][7].attr << 8 | want[24][7].ch);
  // Kept before the line feed, which blanks the new last row with the attribute under the cursor.
  // It is 0x30 here, left by the scroll of rows 5 to 24.
  const uint8_t attr = want[24][7].attr;
  type("\n");
  wantScroll(1, attr, 0, 0, 24, 79);
  expectScreen("a line feed on the last row");
  scroll(0, 0x07, 0, 0, 24, 79);
  expectScreen("the whole screen cleared");
}

}  // namespace
