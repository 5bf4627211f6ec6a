// A scratch door directory of the campaign: the shared game files (linked
// from one copy), one qvx.cfg per node naming that node's DOOR.SYS, and the
// records the doors share. Removed with the object.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace campaign {

namespace fs = std::filesystem;

constexpr const char* scoreFile = "qvx.scr";
constexpr const char* playLog = "qvx.usr";
constexpr const char* plainBulletin = "qvxbull.txt";
constexpr const char* ansiBulletin = "qvxbullg.ans";
constexpr int listedScores = 10;  // top scores in the bulletins

// The files every board is made from, written once under the campaign's
// root: the bank, the category screen and long instructions.
struct GameFiles {
  fs::path dir;
  static GameFiles write(const fs::path& root);
};

// The first words of every line of the instructions.
constexpr const char* instructionsMark = "How to play, line ";

class Board {
 public:
  // The directory `name` under the root, made afresh.
  Board(const fs::path& root, const GameFiles& game, const std::string& name);
  ~Board();
  Board(const Board&) = delete;
  Board& operator=(const Board&) = delete;

  const fs::path& dir() const { return dir_; }
  void write(const std::string& name, const std::string& bytes) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;
  // A node whose caller is on COM1 at 19200 (page length 0, so that the
  // instructions run on without a More prompt); the configuration's name.
  std::string addNode(int node, const std::string& caller, int roundsPerDay = 3) const;
  // Files of the directory beside the ones a board holds on purpose:
  // whatever a rewrite left behind.
  std::vector<std::string> strayFiles() const;

 private:
  fs::path dir_;
};

}  // namespace campaign
