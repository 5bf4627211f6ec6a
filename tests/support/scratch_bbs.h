// A scratch BBS directory for whole visits of the real quizdoor: the shared
// files (qvx.scr, qvx.usr, the banks, the bulletins) in the directory
// itself, and one subdirectory per node with its own DOOR.SYS and qvx.cfg,
// as doors on several nodes of one board share their files. Each door runs
// on its own pseudo-terminal, whose keys are its local console.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "testbed/pty_session.h"
#include "testbed/temp_dir.h"
#include "testbed/visit_data.h"

namespace qvxtest {

// The settings of a node's qvx.cfg that these visits care about.
struct NodeSettings {
  std::string bbsName = "The Test BBS";
  std::string bulletinPath;
  std::string graphicBulletinPath;
  int topScoreCount = 10;
  int roundsPerDay = 3;
};

// Whether the directory holds the category menu's screen as it ships.
enum class MenuScreen { shipped, none };

class ScratchBbs {
 public:
  explicit ScratchBbs(MenuScreen menu = MenuScreen::shipped);
  ScratchBbs(const ScratchBbs&) = delete;
  ScratchBbs& operator=(const ScratchBbs&) = delete;

  const std::string& dir() const { return dir_; }
  void write(const std::string& name, const std::string& bytes) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;
  // Names of the directory's files (not the node subdirectories), sorted.
  std::vector<std::string> files() const;
  // The lines of the door's log (qvx.log, in the directory), each without
  // its time, which must read like 2027-01-03 21:40:12.
  std::vector<std::string> logEntries() const;

  // Node n: "nNN/DOOR.SYS" for the caller and "nodeNN.cfg" naming it. The
  // path of the configuration, relative to the directory.
  std::string addNode(int node, const std::string& caller, const NodeSettings& settings = {});
  // Starts quizdoor in the directory with that configuration, its log in
  // the directory; nullptr when the terminal or the process cannot be made.
  std::unique_ptr<PtySession> startDoor(const std::string& config) const;

 private:
  TempDir scratch_{"qvxbbs"};
  std::string dir_ = scratch_.path();
};

// The text of `count` cells of a row from a column (0-based), an empty cell
// read as a blank: the board's fields, whatever multi-byte glyphs stand
// before them on the row.
std::string cellsText(const PtySession& s, int row, int column, int count);

// Reads the program's output until the condition holds or the timeout
// passes; whether it held.
bool waitUntil(PtySession& s, const std::function<bool()>& condition,
               PtySession::Duration timeout = PtySession::defaultTimeout);

// Waits until the cells from a column (0-based), or a whole row, read as
// expected; the failure shows what they held. The screen is drawn a frame at
// a time and read as it comes, so a field is waited for, not read once.
testing::AssertionResult showsCells(PtySession& s, int row, int column, const std::string& text);
testing::AssertionResult showsRow(PtySession& s, int row, const std::string& text);

// Steps of a visit on one door, each waiting for the screen that shows the
// step was taken. Failures say what the screen held.
testing::AssertionResult expectScreen(PtySession& s, std::string_view text,
                                      PtySession::Duration timeout = PtySession::defaultTimeout);
// From the title screen (no instructions) through the category menu (bank
// 1) to the first question on the board.
testing::AssertionResult enterFirstRound(PtySession& s, int firstQuestion = 1);
// Answers question k of the bank, shown on the board, and waits until the
// next question and its number show, or GAME OVER after the round's last.
testing::AssertionResult answer(PtySession& s, int k, bool right, bool last);
// The waiting half of answer, for a caller whose key is already typed.
testing::AssertionResult expectAnswered(PtySession& s, int k, bool last);

}  // namespace qvxtest
