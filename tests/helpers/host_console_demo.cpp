// A small program on the host machine, for tests that look at the sysop's
// terminal through a pseudo-terminal. It draws a known set of cells through
// int 10h, then shows every key it gets ("KEY n code" on row 5), counts
// Ctrl-Breaks ("BREAK n" on row 7) and ends on "q" or when the host asks it
// to (SIGHUP, SIGTERM). "b" rings the bell (a teletype BEL); "s" hands the
// terminal over as for a DOS shell: "SHELL" on standard output, one line read
// from standard input, and the screen back. After the machine is gone it
// prints "done".
// With the argument "abort" it dies of SIGABRT once the cells are drawn, with
// "segv" of SIGSEGV.
// Without a terminal console it writes "headless" to standard error.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "pc/host/host_machine.h"

namespace {

constexpr uint8_t video = 0x10, keyboard = 0x16, ctrlBreak = 0x23;

void setCursor(int row, int column) {
  pc::Registers r;
  r.setAh(0x02);
  r.setDh(uint8_t(row));
  r.setDl(uint8_t(column));
  pc::intr(video, r);
}

void writeCell(int row, int column, uint8_t ch, uint8_t attr) {
  setCursor(row, column);
  pc::Registers r;
  r.setAh(0x09);
  r.setAl(ch);
  r.setBl(attr);
  r.cx = 1;
  pc::intr(video, r);
}

void writeText(int row, int column, std::string_view text, uint8_t attr) {
  for (char ch : text) writeCell(row, column++, uint8_t(ch), attr);
}

// Row 0: box and block glyphs in colour; row 2: READY; row 24: a status
// row in 70h across all 80 columns, its last cell a Z. The cursor rests at
// row 3, column 7.
void drawSample() {
  writeCell(0, 0, 0xC4, 0x1E);
  writeCell(0, 1, 0xB3, 0x07);
  writeCell(0, 2, 0xDB, 0x4F);
  writeCell(0, 3, 'N', 0xF0);
  writeCell(0, 4, 0x01, 0x70);
  writeCell(0, 5, 0x82, 0x02);
  writeText(2, 0, "READY", 0x07);
  writeText(24, 0, std::string(79, '='), 0x70);
  writeCell(24, 79, 'Z', 0x70);
  setCursor(3, 7);
}

void ringBell() {
  pc::Registers r;
  r.setAh(0x0E);
  r.setAl(0x07);
  pc::intr(video, r);
}

// What a DOS shell does to the terminal: takes it, runs in cooked mode,
// hands it back.
void shell(pc::Machine& machine) {
  machine.console().suspend();
  std::puts("SHELL");
  std::fflush(stdout);
  char line[80];
  if (!std::fgets(line, sizeof line, stdin)) std::clearerr(stdin);
  machine.console().resume();
}

std::string hex4(uint16_t value) {
  char text[5];
  std::snprintf(text, sizeof text, "%04X", value);
  return text;
}

bool hangup = false;
int breaks = 0;

// Hang-up and Ctrl-Break are taken from before the first frame on.
void watchHost(pc::Machine& machine) {
  machine.onHangup([] { hangup = true; });
  machine.setVector(ctrlBreak, [](pc::Registers&) {
    writeText(7, 0, "BREAK " + std::to_string(++breaks), 0x07);
    setCursor(3, 7);
  });
}

// Shows keys until "q" or a hang-up.
void showKeys(pc::Machine& machine) {
  int keys = 0;
  while (!hangup) {
    pc::Registers r;
    r.setAh(0x01);
    pc::intr(keyboard, r);
    if (r.zero) {
      pc::idle();
      continue;
    }
    r.setAh(0x00);
    pc::intr(keyboard, r);
    if (r.ax == pc::asciiKey('b')) ringBell();
    if (r.ax == pc::asciiKey('s')) shell(machine);
    writeText(5, 0, "KEY " + std::to_string(++keys) + " " + hex4(r.ax) + "  ", 0x07);
    setCursor(3, 7);
    if (r.ax == pc::asciiKey('q')) break;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view death = argc > 1 ? argv[1] : "";
  bool headless = false;
  {
    pc::host::HostMachine host = pc::host::makeHostMachine();
    watchHost(*host.machine);
    drawSample();
    pc::idle();  // the first frame: the terminal console takes the terminal now
    headless = host.machine->console().pollFd() < 0;
    if (!headless) {
      if (death == "abort") std::abort();
      if (death == "segv") std::raise(SIGSEGV);
      showKeys(*host.machine);
    }
  }
  if (headless) std::fputs("headless\n", stderr);
  std::puts("done");
  return 0;
}
