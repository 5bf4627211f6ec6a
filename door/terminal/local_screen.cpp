// The local mirror: BIOS writes, the status rows kept clear, the window hooks.
#include "door/terminal/local_screen.h"

#include <algorithm>

#include "door/bbs/door_state.h"
#include "pc/machine.h"

namespace door {
namespace {

constexpr uint8_t lastRow = 24;
constexpr uint8_t lastColumn = 79;

void video(uint8_t service, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0, uint8_t al = 0) {
  pc::Registers r;
  r.ax = uint16_t(service << 8 | al);
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  pc::intr(0x10, r);
}

void teletype(uint8_t ch) {
  video(0x0E, 0, 0, 0, ch);
}

void writeCharAttr(uint8_t ch, uint8_t attr, int count) {
  video(0x09, attr, uint16_t(count), 0, ch);
}

struct Cursor {
  int row, column;  // 0-based
};

Cursor readCursor() {
  pc::Registers r;
  r.ax = 0x0300;
  pc::intr(0x10, r);
  return {r.dh(), r.dl()};
}

void placeCursor(int row, int column) {  // 0-based, through the hooks
  video(0x02, 0, 0, uint16_t(row << 8 | column));
}

// How many of the text's first characters the hooks would only pass on,
// so that they may be written as the BIOS would leave them: printable
// characters up to the last column but one, with the cursor in the window.
// None when the next one needs the services: a control code, the last
// column, a cursor below the window.
size_t directRun(const pc::Video& v, const char* text) {
  if (v.cursorRow() > doorState.windowBottom) return 0;
  size_t room = size_t(std::max(0, lastColumn - v.cursorColumn()));
  size_t n = 0;
  while (n < room && uint8_t(text[n]) >= ' ') ++n;
  return n;
}

// Writes the characters from the start of the text that the hooks would
// only pass on, as the BIOS would leave them: the cells, the cursor on
// behind them, and the attribute the video hook notes for every write. How
// many it wrote.
size_t writeDirect(const char* text, uint8_t attr) {
  pc::Video& v = pc::machine().video();
  size_t n = directRun(v, text);
  if (n == 0) return 0;
  v.putAndAdvance(reinterpret_cast<const uint8_t*>(text), n, attr);
  doorState.localAttribute = attr;
  return n;
}

}  // namespace

void localPutChar(uint8_t ch) {
  if (ch < 32) {
    teletype(ch);
    return;
  }
  writeCharAttr(ch, doorState.localAttribute, 1);
  localAdvance();
}

void localEcho(const char* text) {
  bool direct = screenHooksAlone();
  for (const char* p = text; *p;) {
    size_t n = direct ? writeDirect(p, doorState.localAttribute) : 0;
    if (n == 0) localPutChar(uint8_t(*p)), n = 1;
    p += n;
  }
}

void localWrite(const char* text) {
  for (const char* p = text; *p; ++p) {
    uint8_t ch = uint8_t(*p);
    if (ch >= 32 && ch <= 127) {
      writeCharAttr(ch, doorState.localAttribute, 1);
      localAdvance();
    } else {
      teletype(ch);
    }
  }
}

void localDosChar(uint8_t ch) {
  pc::Registers r;
  r.ax = 0x0200;
  r.dx = ch;
  pc::intr(0x21, r);
}

void localEchoAnsi(const char* text) {
  bool direct = screenHooksAlone();
  pc::AnsiConsole& ansi = pc::machine().ansi();
  for (const char* p = text; *p;) {
    size_t n = direct && ansi.inText() ? writeDirect(p, ansi.attribute()) : 0;
    if (n == 0) localDosChar(uint8_t(*p)), n = 1;
    p += n;
  }
}

void localAdvance() {
  Cursor c = readCursor();
  if (c.column + 1 <= lastColumn) {
    placeCursor(c.row, c.column + 1);
  } else if (!doorState.statusDrawing) {
    teletype('\r');
    teletype('\n');
  } else {
    placeCursor(lastRow, 0);
  }
}

void localRepeat(uint8_t ch, int count) {
  writeCharAttr(ch, doorState.localAttribute, count);
}

void setCursor(int row, int column) {
  placeCursor(row - 1, column - 1);
}
int cursorRow() {
  return readCursor().row + 1;
}
int cursorColumn() {
  return readCursor().column + 1;
}

void windowFull() {
  {
    pc::InterruptsOff off;
    doorState.windowBottom = lastRow;
  }
  setCursor(23, 1);
}

void windowRestore() {
  Cursor c = readCursor();
  if (c.row >= 23) placeCursor(22, c.column);
  c = readCursor();
  pc::InterruptsOff off;
  doorState.windowBottom = uint8_t(c.row);
}

void screenBlank() {
  windowFull();
  setCursor(1, 1);
  video(0x06, 0x0700, 0, uint16_t(lastRow << 8 | lastColumn), 0);
  doorState.statusRefreshDue = 1;
}

}  // namespace door
