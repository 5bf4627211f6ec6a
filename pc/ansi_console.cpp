// The console's ANSI driver: a small ECMA-48 parser over the BIOS video
// services. Every effect goes through int 10h, so a program that hooks the
// video interrupt (to keep a window, say) sees every write and cursor move.
#include "pc/ansi_console.h"

#include <algorithm>

#include "pc/machine.h"
#include "pc/video.h"

namespace pc {
namespace {

constexpr uint8_t esc = 0x1B;
constexpr uint8_t bel = 0x07, bs = 0x08, tab = 0x09, lf = 0x0A, cr = 0x0D;
constexpr int tabStop = 8;
constexpr int maxParam = 9999;
constexpr size_t maxParams = 16;  // further parameters are dropped

constexpr int lastRow = Video::rows - 1;
constexpr int lastColumn = Video::columns - 1;
constexpr uint8_t normalAttribute = 0x07;

// SGR colour numbers are red-green-blue from bit 0; PC attributes are
// blue-green-red.
constexpr uint8_t pcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr uint8_t foregroundMask = 0x07, backgroundMask = 0x70;
constexpr uint8_t intensityBit = 0x08, blinkBit = 0x80;

// SGR - ECMA-48 8.3.117: what each parameter, or run of parameters, does to
// a PC attribute. Parameters not listed are ignored.
struct Rendition {
  int first, last;
  uint8_t (*apply)(uint8_t attr, int p);
};

uint8_t foreground(uint8_t attr) {
  return attr & foregroundMask;
}
uint8_t background(uint8_t attr) {
  return uint8_t((attr & backgroundMask) >> 4);
}
uint8_t withForeground(uint8_t attr, uint8_t colour) {
  return uint8_t((attr & ~foregroundMask) | colour);
}
uint8_t withBackground(uint8_t attr, uint8_t colour) {
  return uint8_t((attr & ~backgroundMask) | colour << 4);
}

constexpr Rendition renditions[] = {
    {0, 0, [](uint8_t, int) { return normalAttribute; }},
    {1, 1, [](uint8_t a, int) { return uint8_t(a | intensityBit); }},
    {5, 6, [](uint8_t a, int) { return uint8_t(a | blinkBit); }},
    // Negative image: foreground and background change places.
    {7, 7,
     [](uint8_t a, int) {
       return withBackground(withForeground(a, background(a)), foreground(a));
     }},
    // Concealed: the foreground takes the background colour.
    {8, 8, [](uint8_t a, int) { return withForeground(a, background(a)); }},
    {22, 22, [](uint8_t a, int) { return uint8_t(a & ~intensityBit); }},
    {25, 25, [](uint8_t a, int) { return uint8_t(a & ~blinkBit); }},
    {30, 37, [](uint8_t a, int p) { return withForeground(a, pcColour[p - 30]); }},
    {39, 39, [](uint8_t a, int) { return withForeground(a, normalAttribute); }},
    {40, 47, [](uint8_t a, int p) { return withBackground(a, pcColour[p - 40]); }},
    {49, 49, [](uint8_t a, int) { return withBackground(a, 0); }},
};

struct Cursor {
  int row;
  int column;
};

Registers videoCall(uint8_t service) {
  Registers r;
  r.setAh(service);
  return r;
}

Cursor readCursor() {
  Registers r = videoCall(0x03);
  pc::intr(0x10, r);
  return {r.dh(), r.dl()};
}

void moveCursor(int row, int column) {
  Registers r = videoCall(0x02);
  r.setDh(uint8_t(std::clamp(row, 0, lastRow)));
  r.setDl(uint8_t(std::clamp(column, 0, lastColumn)));
  pc::intr(0x10, r);
}

void teletype(uint8_t ch) {
  Registers r = videoCall(0x0E);
  r.setAl(ch);
  pc::intr(0x10, r);
}

// Writes count copies at the cursor without moving it.
void writeCells(uint8_t ch, uint8_t attr, int count) {
  Registers r = videoCall(0x09);
  r.setAl(ch);
  r.setBl(attr);
  r.cx = uint16_t(count);
  pc::intr(0x10, r);
}

// Blanks the rectangle in attribute 07h (a scroll up of 0 lines).
void clearArea(int top, int left, int bottom, int right) {
  if (top > bottom || left > right) return;
  Registers r = videoCall(0x06);
  r.setBh(normalAttribute);
  r.setCh(uint8_t(top));
  r.setCl(uint8_t(left));
  r.setDh(uint8_t(bottom));
  r.setDl(uint8_t(right));
  pc::intr(0x10, r);
}

// 0 erases from the cursor to the end of the screen, 1 from the start to the
// cursor, 2 the whole screen, after which the cursor goes home as with
// ANSI.SYS. Erased cells get attribute 07h.
void eraseInPage(int mode) {
  Cursor at = mode == 2 ? Cursor{0, 0} : readCursor();
  switch (mode) {
    case 0:
      clearArea(at.row, at.column, at.row, lastColumn);
      clearArea(at.row + 1, 0, lastRow, lastColumn);
      break;
    case 1:
      clearArea(0, 0, at.row - 1, lastColumn);
      clearArea(at.row, 0, at.row, at.column);
      break;
    case 2:
      clearArea(0, 0, lastRow, lastColumn);
      moveCursor(0, 0);
      break;
    default:
      break;
  }
}

// 0 erases from the cursor to the end of the line, 1 from its start to the
// cursor, 2 the whole line; blanks take the given attribute and the cursor
// stays.
void eraseInLine(int mode, uint8_t attr) {
  Cursor at = readCursor();
  switch (mode) {
    case 0:
      writeCells(' ', attr, Video::columns - at.column);
      break;
    case 1:
    case 2:
      moveCursor(at.row, 0);
      writeCells(' ', attr, mode == 1 ? at.column + 1 : Video::columns);
      moveCursor(at.row, at.column);
      break;
    default:
      break;
  }
}

// Moves the cursor by rows and columns, stopping at the edges of the screen.
void moveCursorBy(int rows, int columns) {
  Cursor at = readCursor();
  moveCursor(at.row + rows, at.column + columns);
}

}  // namespace

void AnsiConsole::put(uint8_t ch) {
  switch (state_) {
    case State::text:
      if (ch == esc) {
        state_ = State::escape;
      } else {
        writeChar(ch);
      }
      return;
    case State::escape:
      if (ch == '[') {
        state_ = State::csi;
        params_.assign(1, argMissing);
        paramDigits_ = false;
        return;
      }
      state_ = State::text;
      put(ch);
      return;
    case State::csi:
      break;
  }
  if (ch >= '0' && ch <= '9') {
    if (!paramDigits_) params_.back() = 0;
    paramDigits_ = true;
    params_.back() = std::min(params_.back() * 10 + (ch - '0'), maxParam);
  } else if (ch == ';') {
    if (params_.size() < maxParams) params_.push_back(argMissing);
    paramDigits_ = false;
  } else if (ch >= 0x40 && ch <= 0x7E) {
    state_ = State::text;
    dispatch(ch);
  } else if (ch < 0x20 || ch > 0x7E) {
    // Not part of any control sequence: the sequence ends here and the byte
    // is shown.
    state_ = State::text;
    put(ch);
  }
  // Intermediate bytes and private parameter markers (20h-2Fh, 3Ah-3Fh) are
  // taken and ignored.
}

int AnsiConsole::param(size_t i, int missing) const {
  return i < params_.size() && params_[i] != argMissing ? params_[i] : missing;
}

void AnsiConsole::dispatch(uint8_t final) {
  // A count of 0 means 1 for the cursor movements.
  int count = std::max(param(0, 1), 1);
  switch (final) {
    case 'H':  // CUP - ECMA-48 8.3.21
    case 'f':  // HVP - ECMA-48 8.3.63
      moveCursor(std::max(param(0, 1), 1) - 1, std::max(param(1, 1), 1) - 1);
      break;
    case 'A':  // CUU - ECMA-48 8.3.22
      moveCursorBy(-count, 0);
      break;
    case 'B':  // CUD - ECMA-48 8.3.19
      moveCursorBy(count, 0);
      break;
    case 'C':  // CUF - ECMA-48 8.3.20
      moveCursorBy(0, count);
      break;
    case 'D':  // CUB - ECMA-48 8.3.18
      moveCursorBy(0, -count);
      break;
    case 'J':  // ED - ECMA-48 8.3.39
      eraseInPage(param(0, 0));
      break;
    case 'K':  // EL - ECMA-48 8.3.41
      eraseInLine(param(0, 0), attribute_);
      break;
    case 'm':  // SGR - ECMA-48 8.3.117
      selectGraphicRendition();
      break;
    case 's': {  // save cursor position (ANSI.SYS)
      Cursor at = readCursor();
      savedRow_ = at.row;
      savedColumn_ = at.column;
      break;
    }
    case 'u':  // restore cursor position (ANSI.SYS)
      moveCursor(savedRow_, savedColumn_);
      break;
    default:
      break;
  }
}

void AnsiConsole::selectGraphicRendition() {
  for (size_t i = 0; i < params_.size(); ++i) {
    int p = param(i, 0);
    for (const Rendition& rule : renditions) {
      if (p >= rule.first && p <= rule.last) attribute_ = rule.apply(attribute_, p);
    }
  }
}

// Control characters that the console acts on go to the BIOS teletype, so
// that a line feed passes whoever hooks int 10h; DOS expands a tab to spaces
// up to the next multiple of eight. Everything else is shown with the
// current attribute and the cursor moves on, wrapping at the end of the row.
void AnsiConsole::writeChar(uint8_t ch) {
  switch (ch) {
    case bel:
    case bs:
    case lf:
    case cr:
      teletype(ch);
      return;
    case tab:
      for (int n = tabStop - readCursor().column % tabStop; n > 0; --n) writeChar(' ');
      return;
    default:
      break;
  }
  Cursor at = readCursor();
  writeCells(ch, attribute_, 1);
  if (at.column < lastColumn) {
    moveCursor(at.row, at.column + 1);
  } else {
    teletype(cr);
    teletype(lf);
  }
}

}  // namespace pc
