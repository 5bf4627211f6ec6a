#include "records/score_table.h"

#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include "door/bbs/door_state.h"
#include "door/terminal/output.h"
#include "game/game_state.h"
#include "game/output.h"
#include "pc/machine.h"
#include "records/bulletins.h"
#include "records/file_trouble.h"
#include "records/lock_wait.h"

namespace records {

ScoreTable scoreTable;

namespace {

constexpr const char* scoreFile = "qvx.scr";
constexpr int panelColumn = 69;
constexpr int callerRow = 16;
constexpr int leaderRow = 20;

std::string_view callerName() { return door::fieldText(door::callerInfo.fullName); }

void printTotalAt(int row, int32_t total) {
  door::doorGoto(row, panelColumn);
  game::printFormatted("%7ld", long(total));
}

ScoreRecord newCallerRecord() {
  ScoreRecord r;
  door::copyField(r.name, callerName());
  door::copyField(r.lastDate, door::fieldText(door::callerInfo.todayDate));
  return r;
}

// Reads every whole record of the file into the table; the caller's slot is
// the last that bears the caller's name, or a new one behind the others.
// False when the file cannot be opened. `found` is called for each of the
// caller's records.
template <typename Found>
bool readTable(Found found) {
  ScoreTable& t = scoreTable;
  t.slots.clear();
  auto file = pc::DosFile::open(scoreFile, pc::OpenMode::read);
  if (!file) {
    t.slots.push_back(newCallerRecord());
    t.callerIndex = 0;
    return false;
  }
  door::doorSetColour(15);
  std::array<uint8_t, scoreRecordSize> bytes;
  bool callerFound = false;
  while (file->read(bytes.data(), bytes.size()) == long(bytes.size())) {
    t.slots.push_back(decodeScoreRecord(bytes));
    const ScoreRecord& r = t.slots.back();
    if (door::fieldText(r.name) != callerName()) continue;
    callerFound = true;
    t.callerIndex = uint16_t(t.slots.size() - 1);
    found(r);
  }
  if (!callerFound) {
    t.callerIndex = uint16_t(t.slots.size());
    t.slots.push_back(newCallerRecord());
    game::gameState.nextQuestion = 1;
  }
  return true;
}

}  // namespace

void loadScoreTable() {
  game::GameState& g = game::gameState;
  bool opened = readTable([&](const ScoreRecord& r) {
    printTotalAt(callerRow, r.total);
    g.callerTotal = r.total;
    g.nextQuestion = uint16_t(r.nextQuestion);
  });
  if (!opened) {
    g.nextQuestion = 1;
    return;
  }
  printTotalAt(leaderRow, scoreTable.slots[0].total);
}

void showScorePanel() {
  game::GameState& g = game::gameState;
  door::doorSetColour(15);
  printTotalAt(callerRow, g.callerTotal);
  printTotalAt(leaderRow, scoreTable.callerIndex == 0 ? g.callerTotal : scoreTable.slots[0].total);
}

void reloadScoreTable() {
  uint16_t nextQuestion = game::gameState.nextQuestion;
  readTable([](const ScoreRecord&) {});
  game::gameState.nextQuestion = nextQuestion;  // the caller's values stay as played
}

void sortScoreTable(ScoreTable& table) {
  auto& s = table.slots;
  for (size_t i = 0; i < s.size(); ++i) {
    for (size_t j = i + 1; j < s.size(); ++j) {
      if (s[j].total > s[i].total) std::swap(s[i], s[j]);
    }
  }
}

bool saveScoreTable() {
  std::vector<uint8_t> bytes;
  bytes.reserve(scoreTable.count() * scoreRecordSize);
  for (const ScoreRecord& r : scoreTable.slots) {
    auto b = encodeScoreRecord(r);
    bytes.insert(bytes.end(), b.begin(), b.end());
  }
  if (pc::replaceFile(scoreFile, bytes)) return true;
  reportFileTrouble("cannot write", scoreFile, std::strerror(errno));
  door::doorSetColour(12);
  door::doorPrint("\n\r\n\r\n\r\n\r           Can't open file QVX.SCR");
  door::doorPrint("\n\r                       Notify Sysop of failure");
  pc::delay(2000);
  return false;
}

void recordCallerScore(void (*afterSave)()) {
  const game::GameState& g = game::gameState;
  ScoreRecord r = newCallerRecord();
  r.total = g.callerTotal;
  r.nextQuestion = int16_t(g.nextQuestion);
  scoreTable.slots[scoreTable.callerIndex] = r;
  sortScoreTable(scoreTable);
  saveScoreTable();
  if (afterSave) afterSave();
  writeBulletins();
}

std::optional<pc::FileLock> lockScoreFile() {
  return waitForLock(scoreFile);
}

}  // namespace records
