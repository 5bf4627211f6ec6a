// Writing the plain and the ANSI bulletin.
#include "records/bulletins.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <string_view>

#include "door/bbs/door_state.h"
#include "door/terminal/caller_output.h"
#include "game/core/game_state.h"
#include "pc/control_bytes.h"
#include "pc/dos_files.h"
#include "pc/machine.h"
#include "records/score_table.h"

namespace records {
namespace {

std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* pattern, ...) {
  va_list args;
  va_start(args, pattern);
  va_list again;
  va_copy(again, args);
  int n = std::vsnprintf(nullptr, 0, pattern, args);
  va_end(args);
  std::string text(size_t(n > 0 ? n : 0), '\0');
  std::vsnprintf(text.data(), text.size() + 1, pattern, again);
  va_end(again);
  return text;
}

// A record's texts as the boards show them: never with a control byte, however
// the slot was filled.
std::string name(const ScoreRecord& r) {
  return pc::withoutControlBytes(door::fieldText(r.name));
}
std::string date(const ScoreRecord& r) {
  return pc::withoutControlBytes(door::fieldText(r.lastDate));
}
std::string rule(size_t n) {
  return std::string(n, char(196));
}

// Text written in text mode: each line feed stored as CR LF.
std::vector<uint8_t> textMode(const std::string& text) {
  std::vector<uint8_t> bytes;
  for (char c : text) {
    if (c == '\n') bytes.push_back('\r');
    bytes.push_back(uint8_t(c));
  }
  return bytes;
}

std::string plainBulletin(const std::optional<ScoreRecord>& winner) {
  std::string b = "\n\n                       Q U O R V E X\n\n";
  b += "                          LAST MONTH'S TOP SCORER\n";
  b += "                          -----------------------\n";
  if (winner) {
    b += format("     %26s  on %9s  with  %ld\n\n", name(*winner).c_str(), date(*winner).c_str(),
                long(winner->total));
  } else {
    b += "                            1st Month's Contest\n\n";
  }
  b += "                               TOP  SCORERS\n\n";
  b += "      Player                    Last  Game                 Score\n";
  b += "      ----------------------------------------------------------\n";
  for (size_t i = 0; i < listedRows(); ++i) {
    const ScoreRecord& r = scoreTable.slots[i];
    b += format("      %-27s", name(r).c_str());
    b += format("%8s", date(r).c_str());
    b += format("                %7s\n", std::to_string(r.total).c_str());
  }
  return b;
}

// Bright colours of the title's letters, in turn.
constexpr const char* titleColours[] = {
    "\033[1;31;40m", "\033[1;32;40m", "\033[1;33;40m", "\033[1;34;40m",
    "\033[1;35;40m", "\033[1;36;40m", "\033[1;31;40m",
};

std::string graphicBulletin(const std::optional<ScoreRecord>& winner) {
  std::string b = format("\033[2J\n\033[%dC ", 21);
  const char letters[] = "QUORVEX";
  for (int i = 0; i < 7; ++i) {
    b += titleColours[i];
    b += letters[i];
    b += i < 6 ? " " : "\n\n";
  }
  b += format("\033[%dC \033[1;31;40m LAST MONTH'S TOP SCORER\n", 24);
  b += format("\033[%dC \033[1;37;40m ", 24) + rule(23) + "\n";
  if (winner) {
    b += format(
        "\033[%dC    \033[1;34;40m%s  \033[0;37;40mon  \033[1;35;40m%s  \033[0;37;40mwith  "
        "\033[1;32;40m%ld\n\n",
        28 - int(name(*winner).size()), name(*winner).c_str(), date(*winner).c_str(),
        long(winner->total));
  } else {
    b += format("\033[%dC \033[1;35;40m1st Month's Contest\n\n", 27);
  }
  b += format("\033[%dC \033[1;5;31;40mTOP  SCORERS\n", 30);
  b += format("\033[%dC\033[0;1;37;40m ", 30) + rule(12) + "\n\n";
  b += format(
      "\033[%dC\033[1;36;40mPlayer \033[%dC\033[1;35;40mLast  Date \033[%dC\033[1;32;40mScore\n", 7,
      18, 14);
  b += "\033[1;37;40m" + std::string(7, ' ') + rule(55) + "\n";
  for (size_t i = 0; i < listedRows(); ++i) {
    const ScoreRecord& r = scoreTable.slots[i];
    b += format("\033[1;34;40m\033[%dC%s", 7, name(r).c_str());
    b += format("\033[0;35;40m\033[%dC%s", 26 - int(name(r).size()), date(r).c_str());
    b += format("\033[0;32;40m\033[%dC%7s\n", 14, std::to_string(r.total).c_str());
  }
  return b;
}

bool writeBulletin(const char* path, const std::string& text) {
  return path[0] != '\0' && pc::replaceFile(path, textMode(text));
}

void report(const char* first, unsigned pauseMs) {
  door::doorClearScreen();
  door::doorSetColour(12);
  door::doorPrint(first);
  door::doorPrint(" Notify Sysop of failure");
  pc::delay(pauseMs);
}

}  // namespace

size_t listedRows() {
  int16_t limit = game::quizConfig.topScoreCount;
  return limit <= 0 ? 0 : std::min(scoreTable.count(), size_t(limit));
}

std::optional<ScoreRecord> lastMonthsWinner() {
  auto file = pc::DosFile::open("qvx.lms", pc::OpenMode::read);
  if (!file) return std::nullopt;
  std::array<uint8_t, scoreRecordSize> bytes{};
  long got = file->read(bytes.data(), bytes.size());
  return decodeScoreRecord(std::span(bytes.data(), size_t(got > 0 ? got : 0)));
}

void writeBulletins() {
  std::optional<ScoreRecord> winner = lastMonthsWinner();
  char plainPath[40] = {}, graphicPath[40] = {};
  door::copyField(plainPath, door::fieldText(game::quizConfig.bulletinPath));
  door::copyField(graphicPath, door::fieldText(game::quizConfig.graphicBulletinPath));
  if (!writeBulletin(plainPath, plainBulletin(winner))) report("  Can't open bulletin ", 3000);
  if (!writeBulletin(graphicPath, graphicBulletin(winner))) report(" Can't open bulletin G ", 4000);
}

}  // namespace records
