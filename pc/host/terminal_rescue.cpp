// The terminal rescue: sequences and modes noted while curses runs, replayed
// with write and tcsetattr when the program dies.
#include "pc/host/terminal_rescue.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <initializer_list>

// Functions instead of macros, as in the terminal console.
#define NCURSES_NOMACROS
#include <curses.h>

namespace pc::host {
namespace {

volatile sig_atomic_t terminalLive = 0;

// What endwin would send (attributes and colours off, the cursor to the
// bottom row's first column and visible, the keypad and the alternate screen
// left), in two copies, so that a crash while one is being rewritten after a
// resize finds the other whole.
constexpr size_t emergencyBytes = 256;
struct EmergencyText {
  char bytes[emergencyBytes] = {};
  size_t length = 0;
};
struct EmergencyRestore {
  int fd = -1;
  bool haveModes = false;
  termios shellModes{};
  EmergencyText texts[2];
  volatile sig_atomic_t ready = 0;  // the copy to use
};
EmergencyRestore emergency;

// A sequence without its padding delays ($<n>), which only tputs
// understands.
void appendSequence(EmergencyText& text, const char* value) {
  for (const char* p = value; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end != nullptr) {
        p = end;
        continue;
      }
    }
    if (text.length == emergencyBytes) return;
    text.bytes[text.length++] = *p;
  }
}

// A string capability of the current terminal; null when it has none.
const char* capability(const char* name) {
  const char* value = tigetstr(name);
  return value == reinterpret_cast<const char*>(-1) ? nullptr : value;
}

// Every byte of the text, however the writes are cut short.
void writeAll(int fd, const char* bytes, size_t length) {
  while (length > 0) {
    ssize_t n = write(fd, bytes, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    length -= size_t(n);
  }
}

}  // namespace

void noteShellModes(int fd) {
  emergency.fd = fd;
  emergency.haveModes = tcgetattr(fd, &emergency.shellModes) == 0;
}

// Into the copy not in use, which then becomes the one to use.
void noteTerminalSequences() {
  EmergencyText& text = emergency.texts[1 - emergency.ready];
  text.length = 0;
  for (const char* name : {"sgr0", "op"}) {
    if (const char* value = capability(name)) appendSequence(text, value);
  }
  if (const char* address = capability("cup")) {
    if (const char* bottom = tiparm(address, LINES - 1, 0)) appendSequence(text, bottom);
  }
  for (const char* name : {"cnorm", "rmkx", "rmcup"}) {
    if (const char* value = capability(name)) appendSequence(text, value);
  }
  emergency.ready = 1 - emergency.ready;
}

void setTerminalLive(bool live) {
  terminalLive = live ? 1 : 0;
}

void restoreTerminalInEmergency() {
  if (!terminalLive) return;
  const EmergencyText& text = emergency.texts[emergency.ready];
  writeAll(emergency.fd, text.bytes, text.length);
  if (emergency.haveModes) tcsetattr(emergency.fd, TCSADRAIN, &emergency.shellModes);
}

}  // namespace pc::host
