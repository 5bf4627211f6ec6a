// quizsetup's text console on a terminal or on plain bytes.
#include "setup/host/stdio_console.h"

#include <langinfo.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>

#include "setup/console.h"

namespace setup {
namespace {

// DOS colour numbers 0..7 (black, blue, green, cyan, red, magenta, brown,
// grey) as ECMA-48 SGR colour digits, which count red, green, blue as bits.
constexpr std::array<int, 8> sgrColour = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr char clearSequence[] = "\033[2J\033[H";

// The terminal's own mode, for the signal handler that must put it back;
// the one piece of state a handler can reach.
struct termios savedMode;
volatile std::sig_atomic_t modeSaved = 0;

constexpr std::array<int, 4> restoringSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

extern "C" void restoreAndRaise(int sig) {
  if (modeSaved) tcsetattr(STDIN_FILENO, TCSANOW, &savedMode);
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

// One byte of standard input; nothing at the end of input or on an error.
std::optional<char> readByte() {
  char c;
  for (;;) {
    ssize_t n = ::read(STDIN_FILENO, &c, 1);
    if (n == 1) return c;
    if (n < 0 && errno == EINTR) continue;
    return std::nullopt;
  }
}

class StdioConsole final : public Console {
 public:
  explicit StdioConsole(const ConsoleOptions& options) : options_(options) {
    terminal_ = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &savedMode) == 0;
    if (terminal_) {
      modeSaved = 1;
      for (int sig : restoringSignals) std::signal(sig, restoreAndRaise);
    }
    if (isatty(STDOUT_FILENO)) {
      std::setlocale(LC_CTYPE, "");
      utf8Output_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    }
  }

  ~StdioConsole() override {
    std::fflush(stdout);
    if (terminal_) {
      tcsetattr(STDIN_FILENO, TCSANOW, &savedMode);
      for (int sig : restoringSignals) std::signal(sig, SIG_DFL);
      modeSaved = 0;
    }
  }

  // Bright colours (8..15) are the bold form of the dark ones.
  void textColour(int colour) override {
    char sequence[16];
    std::snprintf(sequence, sizeof sequence, "\033[%d;3%dm", colour & 8 ? 1 : 22,
                  sgrColour[colour & 7]);
    write(sequence);
  }

  void backgroundColour(int colour) override {
    char sequence[16];
    std::snprintf(sequence, sizeof sequence, "\033[4%dm", sgrColour[colour & 7]);
    write(sequence);
  }

  void clearScreen() override { write(clearSequence); }

  void write(std::string_view text) override { std::fwrite(text.data(), 1, text.size(), stdout); }

  // A UTF-8 terminal shows U+2500; elsewhere the DOS byte goes out as it is.
  void horizontalLine(int count) override {
    for (int i = 0; i < count; ++i) write(utf8Output_ ? "\u2500" : "\xC4");
  }

  void bell() override { write("\a"); }

  void pause(std::chrono::milliseconds duration) override {
    std::fflush(stdout);
    if (!options_.skipPauses) std::this_thread::sleep_for(duration);
  }

  std::optional<char> readKey() override {
    std::fflush(stdout);
    if (!terminal_) return readByte();
    struct termios raw = savedMode;
    raw.c_lflag &= ~tcflag_t(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    std::optional<char> key = readByte();
    tcsetattr(STDIN_FILENO, TCSANOW, &savedMode);
    return key;
  }

  std::optional<std::string> readLine() override {
    std::fflush(stdout);
    if (terminal_) {
      // The terminal's own line editing, with echo.
      struct termios cooked = savedMode;
      cooked.c_lflag |= ICANON | ECHO;
      tcsetattr(STDIN_FILENO, TCSANOW, &cooked);
    }
    std::string line;
    bool any = false;
    while (std::optional<char> c = readByte()) {
      any = true;
      if (*c == '\n') break;
      line += *c;
    }
    if (terminal_) tcsetattr(STDIN_FILENO, TCSANOW, &savedMode);
    if (!any) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
  }

  void writeStandardOutput(std::string_view text) override {
    write(text);
    std::fflush(stdout);
  }

 private:
  ConsoleOptions options_;
  bool terminal_ = false;
  bool utf8Output_ = false;
};

}  // namespace

std::unique_ptr<Console> makeStdioConsole(const ConsoleOptions& options) {
  return std::make_unique<StdioConsole>(options);
}

}  // namespace setup
