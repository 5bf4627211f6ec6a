// The colour text-mode video adapter and the BIOS video services of int 10h:
// 80 x 25 cells of a code page 437 byte and a PC text attribute, one cursor.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "pc/registers.h"

namespace pc {

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

class Video {
 public:
  static constexpr int rows = 25;
  static constexpr int columns = 80;

  // The BIOS int 10h services: 02h set cursor, 03h read cursor, 06h scroll
  // up or clear a window, 08h read character and attribute, 09h write
  // character and attribute, 0Eh teletype.
  // Other services are ignored.
  void service(Registers& r);

  // Cells and cursor, 0-based.
  const Cell& cell(int row, int column) const { return line(row)[column]; }
  int cursorRow() const { return row_; }
  int cursorColumn() const { return column_; }
  // The characters of one row (0-based), as bytes.
  std::string rowText(int row) const;
  // Changes whenever a cell or the cursor changes, so a renderer can skip
  // frames that look the same.
  uint64_t generation() const { return generation_; }

  // What service 09h with a count of 1 and then service 02h to the next
  // column do for each character, for characters that end short of the
  // last column.
  void putAndAdvance(const uint8_t* text, size_t n, uint8_t attr);

  // Called for a teletype BEL.
  void setBell(std::function<void()> bell) { bell_ = std::move(bell); }

 private:
  void setCursor(int row, int column);
  void scrollUp(int lines, uint8_t attr, int top, int left, int bottom, int right);
  void writeCells(uint8_t ch, uint8_t attr, int count);
  void teletype(uint8_t ch);
  void blankRow(int row, uint8_t attr);
  // The cells of a screen row.
  Cell* line(int row) { return cells_[rowAt_[row]].data(); }
  const Cell* line(int row) const { return cells_[rowAt_[row]].data(); }

  std::array<std::array<Cell, columns>, rows> cells_{};
  // Which row of cells_ each screen row shows, so that a scroll of whole
  // rows moves these numbers, not the cells.
  std::array<uint8_t, rows> rowAt_ = [] {
    std::array<uint8_t, rows> order{};
    for (int row = 0; row < rows; ++row) order[row] = uint8_t(row);
    return order;
  }();
  int row_ = 0;
  int column_ = 0;
  uint64_t generation_ = 0;
  std::function<void()> bell_;
};

}  // namespace pc
