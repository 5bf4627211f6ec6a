// A whole visit of the game on the simulated PC: a configuration and a
// local-login DOOR.SYS in the scratch directory, keys typed ahead.
#pragma once

#include <string>
#include <vector>

#include "codecs/quiz_config.h"
#include "tests/support/door_fixture.h"

namespace qvxtest {

class GameFixture : public DoorFixture {
 protected:
  GameFixture();
  // qvx.cfg naming the drop file; the other fields as given.
  void writeConfig(const std::string& dropFile, const std::string& bbsName = "The Test BBS",
                   const std::string& sysopName = "Sam Sysop", int roundsPerDay = 3,
                   int topScoreCount = 10, const std::string& bulletinPath = "",
                   const std::string& graphicBulletinPath = "");
  // quizdoor with these arguments; its exit code.
  int runDoor(std::vector<std::string> args = {"qvx.cfg"});
  // What the program wrote on standard output while it ran.
  const std::string& output() const { return output_; }
  // What it wrote on standard error: the sysop's lines.
  const std::string& errors() const { return errors_; }

 private:
  std::string output_;
  std::string errors_;
};

}  // namespace qvxtest
