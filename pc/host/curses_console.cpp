// The terminal console. It keeps the last frame it drew, so that it draws only
// the cells that changed, and can repaint the whole screen after a resize or
// after a child program had the terminal.
#include "pc/host/curses_console.h"

#include <langinfo.h>
#include <locale.h>
#include <wchar.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "pc/cp437.h"
#include "pc/host/key_decoder.h"
#include "pc/host/terminal_rescue.h"
#include "pc/host/text_colours.h"
#include "pc/host/typed_text.h"
#include "pc/video.h"

// Functions instead of macros: curses' macro `move` would swallow std::move.
#define NCURSES_NOMACROS
#include <curses.h>

namespace pc::host {
namespace {

// After ESC, how long curses waits for the rest of a key's sequence.
constexpr int escapeDelayMs = 25;

using Frame = std::array<std::array<Cell, Video::columns>, Video::rows>;

class CursesConsole final : public LocalConsole {
 public:
  CursesConsole(SCREEN* screen, FILE* in, FILE* ownedTty, std::string_view codeset);
  ~CursesConsole() override;
  CursesConsole(const CursesConsole&) = delete;
  CursesConsole& operator=(const CursesConsole&) = delete;

  void render(const Video& video) override;
  void bell() override;
  ConsoleInput readInput() override;
  int pollFd() const override { return inputFd_; }
  void suspend() override;
  void resume() override;

 private:
  void setUpTerminal();
  void setUpColours();
  void drawCell(int row, int column);
  void placeCursor();
  void repaint();
  bool visible(int row, int column) const { return row < LINES && column < COLS; }

  SCREEN* screen_;
  FILE* ownedTty_;
  int inputFd_;
  bool unicode_;    // the locale's character set is UTF-8
  bool asciiOnly_;  // the locale is plain ASCII: an eighth bit is a meta key
  TypedText typed_;
  std::array<bool, 256> glyphFits_{};  // the glyph takes one column here
  ColourScheme colours_;
  Frame frame_{};
  int cursorRow_ = 0;
  int cursorColumn_ = 0;
  bool stale_ = true;  // the terminal does not show frame_: draw every cell
};

CursesConsole::CursesConsole(SCREEN* screen, FILE* in, FILE* ownedTty, std::string_view codeset)
    : screen_(screen),
      ownedTty_(ownedTty),
      inputFd_(fileno(in)),
      unicode_(codeset == "UTF-8"),
      asciiOnly_(codeset == "ANSI_X3.4-1968"),
      typed_(unicode_     ? TypedCharset::utf8
             : asciiOnly_ ? TypedCharset::ascii
                          : TypedCharset::singleByte) {
  set_term(screen_);
  for (int b = 0; b < 256; ++b) glyphFits_[b] = wcwidth(wchar_t(cp437ToUnicode(uint8_t(b)))) == 1;
  setUpTerminal();
  setUpColours();
  noteTerminalSequences();
  setTerminalLive(true);
}

CursesConsole::~CursesConsole() {
  setTerminalLive(false);
  set_term(screen_);
  endwin();
  delscreen(screen_);
  if (ownedTty_) fclose(ownedTty_);
}

// Raw keys without echo, never blocking, function keys decoded by curses.
void CursesConsole::setUpTerminal() {
  raw();
  noecho();
  nonl();
  // Only where no character set uses the eighth bit may a meta key set it;
  // elsewhere the terminal's own choice stands (ESC and the key, typically).
  if (asciiOnly_) meta(stdscr, TRUE);
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  set_escdelay(escapeDelayMs);
  curs_set(1);
  erase();
}

void CursesConsole::setUpColours() {
  bool hasColours = has_colors() && start_color() == OK;
  colours_ = chooseColourScheme(hasColours, hasColours ? COLORS : 0, hasColours ? COLOR_PAIRS : 0);
  if (colours_.greyOnBlackIsPairZero) assume_default_colors(COLOR_WHITE, COLOR_BLACK);
  for (int pair = 1; pair <= highestPair(colours_); ++pair) {
    PairColours p = pairColours(colours_, pair);
    init_pair(short(pair), short(p.foreground), short(p.background));
  }
}

void CursesConsole::drawCell(int row, int column) {
  const Cell& cell = frame_[row][column];
  CellStyle style = cellStyle(colours_, cell.attr);
  attr_t attrs =
      (style.bold ? A_BOLD : 0) | (style.blink ? A_BLINK : 0) | (style.reverse ? A_REVERSE : 0);
  if (unicode_ && glyphFits_[cell.ch]) {
    wchar_t text[2] = {wchar_t(cp437ToUnicode(cell.ch)), L'\0'};
    cchar_t glyph;
    setcchar(&glyph, text, attrs, short(style.pair), nullptr);
    mvadd_wch(row, column, &glyph);
    return;
  }
  chtype ch = chtype(uint8_t(cp437ToAscii(cell.ch)));
  mvaddch(row, column, ch | attrs | chtype(COLOR_PAIR(style.pair)));
}

void CursesConsole::placeCursor() {
  move(std::min(cursorRow_, LINES - 1), std::min(cursorColumn_, COLS - 1));
}

// Draws the whole frame on a blank terminal.
void CursesConsole::repaint() {
  erase();
  for (int row = 0; row < Video::rows; ++row) {
    for (int column = 0; column < Video::columns; ++column) {
      if (visible(row, column)) drawCell(row, column);
    }
  }
  placeCursor();
  stale_ = false;
  refresh();
}

void CursesConsole::render(const Video& video) {
  set_term(screen_);
  bool changed = stale_;
  for (int row = 0; row < Video::rows; ++row) {
    for (int column = 0; column < Video::columns; ++column) {
      const Cell& cell = video.cell(row, column);
      if (!stale_ && cell == frame_[row][column]) continue;
      frame_[row][column] = cell;
      if (visible(row, column)) drawCell(row, column);
      changed = true;
    }
  }
  if (video.cursorRow() != cursorRow_ || video.cursorColumn() != cursorColumn_) {
    cursorRow_ = video.cursorRow();
    cursorColumn_ = video.cursorColumn();
    changed = true;
  }
  stale_ = false;
  if (!changed) return;
  placeCursor();
  refresh();
}

void CursesConsole::bell() {
  set_term(screen_);
  beep();
}

// Bytes one at a time (curses' wide-character read would stop for good at a
// malformed one), keys as curses decodes them.
ConsoleInput CursesConsole::readInput() {
  set_term(screen_);
  std::vector<int> inputs;
  for (int ch; (ch = getch()) != ERR;) {
    if (ch == KEY_RESIZE) {
      noteTerminalSequences();
      repaint();
    } else if (ch > 0xFF) {
      inputs.push_back(ch);
    } else if (int input = typed_.take(uint8_t(ch)); input >= 0) {
      inputs.push_back(input);
    }
  }
  return decodeCursesInput(inputs);
}

// While a child program has the terminal, a crash leaves it as it is.
void CursesConsole::suspend() {
  set_term(screen_);
  setTerminalLive(false);
  def_prog_mode();
  endwin();
}

void CursesConsole::resume() {
  set_term(screen_);
  reset_prog_mode();
  setTerminalLive(true);
  clearok(curscr, TRUE);
  repaint();
}

std::unique_ptr<LocalConsole> makeConsole(FILE* in, FILE* out, FILE* ownedTty) {
  setlocale(LC_CTYPE, "");
  noteShellModes(fileno(out));
  SCREEN* screen = newterm(nullptr, out, in);
  if (!screen) {
    if (ownedTty) fclose(ownedTty);
    return nullptr;
  }
  return std::make_unique<CursesConsole>(screen, in, ownedTty, nl_langinfo(CODESET));
}

}  // namespace

std::unique_ptr<LocalConsole> makeTerminalConsole(FILE* in, FILE* out) {
  return makeConsole(in, out, nullptr);
}

std::unique_ptr<LocalConsole> makeTtyConsole() {
  FILE* tty = fopen("/dev/tty", "r+e");
  if (!tty) return nullptr;
  return makeConsole(tty, tty, tty);
}

}  // namespace pc::host
