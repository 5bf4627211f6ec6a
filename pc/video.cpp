// The colour text adapter's 80 x 25 cells and the BIOS int 10h services that
// the door and the ANSI driver use. Positions are 0-based, as the BIOS has
// them; requests outside the screen are clamped or clipped to it.
#include "pc/video.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace pc {
namespace {

constexpr uint8_t setCursorPosition = 0x02;
constexpr uint8_t readCursorPosition = 0x03;
constexpr uint8_t scrollWindowUp = 0x06;
constexpr uint8_t readCharAndAttribute = 0x08;
constexpr uint8_t writeCharAndAttribute = 0x09;
constexpr uint8_t teletypeOutput = 0x0E;

// Start and end scan lines of the colour adapter's underline cursor.
constexpr uint16_t cursorShape = 0x0607;

constexpr uint8_t bel = 0x07, bs = 0x08, lf = 0x0A, cr = 0x0D;

constexpr int lastRow = Video::rows - 1;
constexpr int lastColumn = Video::columns - 1;

}  // namespace

void Video::service(Registers& r) {
  switch (r.ah()) {
    case setCursorPosition:
      setCursor(r.dh(), r.dl());
      break;
    case readCursorPosition:
      r.setDh(uint8_t(row_));
      r.setDl(uint8_t(column_));
      r.cx = cursorShape;
      break;
    case scrollWindowUp:
      scrollUp(r.al(), r.bh(), r.ch(), r.cl(), r.dh(), r.dl());
      break;
    case readCharAndAttribute:
      r.ax = uint16_t(line(row_)[column_].attr << 8 | line(row_)[column_].ch);
      break;
    case writeCharAndAttribute:
      writeCells(r.al(), r.bl(), r.cx);
      break;
    case teletypeOutput:
      teletype(r.al());
      break;
    default:
      break;
  }
}

std::string Video::rowText(int row) const {
  std::string text;
  text.reserve(columns);
  for (int column = 0; column < columns; ++column) text.push_back(char(line(row)[column].ch));
  return text;
}

void Video::setCursor(int row, int column) {
  row = std::clamp(row, 0, lastRow);
  column = std::clamp(column, 0, lastColumn);
  if (row == row_ && column == column_) return;
  row_ = row;
  column_ = column;
  ++generation_;
}

void Video::putAndAdvance(const uint8_t* text, size_t n, uint8_t attr) {
  Cell* cell = line(row_) + column_;
  // Sixteen cells at a time are made as bytes apart from the screen and
  // copied on, which the compiler turns into a few vector instructions.
  static_assert(sizeof(Cell) == 2 && offsetof(Cell, ch) == 0 && offsetof(Cell, attr) == 1);
  constexpr size_t chunk = 16;
  size_t i = 0;
  for (; i + chunk <= n; i += chunk) {
    uint8_t made[chunk * sizeof(Cell)];
    for (size_t j = 0; j < chunk; ++j) {
      made[2 * j] = text[i + j];
      made[2 * j + 1] = attr;
    }
    std::memcpy(cell + i, made, sizeof made);
  }
  for (; i < n; ++i) cell[i] = Cell{text[i], attr};
  column_ += int(n);
  ++generation_;
}

// Moves the rows of the window up by the given number of lines and fills the
// rows that come free with blanks of the attribute; 0 lines, or more lines
// than the window has, clears it.
void Video::scrollUp(int lines, uint8_t attr, int top, int left, int bottom, int right) {
  bottom = std::min(bottom, lastRow);
  right = std::min(right, lastColumn);
  if (top > bottom || left > right) return;
  int height = bottom - top + 1;
  if (lines == 0 || lines > height) lines = height;
  int width = right - left + 1;
  if (width == columns) {  // whole rows: their places move
    std::rotate(rowAt_.begin() + top, rowAt_.begin() + top + lines, rowAt_.begin() + bottom + 1);
    for (int row = bottom - lines + 1; row <= bottom; ++row) blankRow(row, attr);
    ++generation_;
    return;
  }
  for (int row = top; row <= bottom; ++row) {
    int from = row + lines;
    Cell* to = line(row) + left;
    if (from <= bottom) {
      std::copy_n(line(from) + left, width, to);
    } else {
      std::fill_n(to, width, Cell{' ', attr});
    }
  }
  ++generation_;
}

// Fills a whole row with blanks of the attribute.
void Video::blankRow(int row, uint8_t attr) {
  std::fill_n(line(row), columns, Cell{' ', attr});
}

// Writes count copies from the cursor on, along the row and on into the
// following rows, up to the end of the screen; the cursor stays.
void Video::writeCells(uint8_t ch, uint8_t attr, int count) {
  int last = std::min(row_ * columns + column_ + count, rows * columns);
  for (int index = row_ * columns + column_; index < last; ++index) {
    line(index / columns)[index % columns] = Cell{ch, attr};
  }
  if (count > 0) ++generation_;
}

// The BIOS teletype: BEL, BS, CR and LF act, any other byte is written
// keeping the cell's attribute. A line feed on the last row scrolls the whole
// screen, filling the new row with the attribute found at the cursor.
void Video::teletype(uint8_t ch) {
  switch (ch) {
    case bel:
      if (bell_) bell_();
      return;
    case bs:
      setCursor(row_, column_ - 1);
      return;
    case cr:
      setCursor(row_, 0);
      return;
    case lf:
      break;
    default:
      line(row_)[column_].ch = ch;
      ++generation_;
      if (column_ < lastColumn) {
        setCursor(row_, column_ + 1);
        return;
      }
      setCursor(row_, 0);
      break;
  }
  if (row_ < lastRow) {
    setCursor(row_ + 1, column_);
    return;
  }
  scrollUp(1, line(row_)[column_].attr, 0, 0, lastRow, lastColumn);
}

}  // namespace pc
