// The real quizdoor's log: qvx.log in the door's directory, QVX_LOG=PATH
// elsewhere, QVX_LOG= none at all; and a door that fails before it starts
// still leaves its lines there.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "testbed/door_process.h"
#include "testbed/temp_dir.h"
#include "tests/support/scratch_bbs.h"

namespace qvxtest {
namespace {

namespace fs = std::filesystem;

// The test's own QVX_LOG out of the way: a door that is given none must
// find none.
class VisitLogE2e : public testing::Test {
 protected:
  VisitLogE2e() {
    if (const char* value = getenv("QVX_LOG")) saved_ = value;
    unsetenv("QVX_LOG");
  }
  ~VisitLogE2e() override {
    if (saved_) setenv("QVX_LOG", saved_->c_str(), 1);
  }

  // quizdoor in the board's directory with the environment given; its exit
  // status, and its process id in pid.
  int runDoor(const std::vector<std::string>& args, std::map<std::string, std::string> environment,
              pid_t& pid, std::string* errors = nullptr) {
    ProcessOptions o;
    o.program = std::string(QVX_BUILD_DIR) + "/quizdoor";
    o.args = args;
    o.environment = std::move(environment);
    o.workingDirectory = bbs_.dir();
    auto door = DoorProcess::start(o);
    if (!door) return -1;
    pid = door->pid();
    std::optional<int> status = door->waitForExit();
    if (errors) *errors = door->standardError();
    return status.value_or(-1);
  }

  ScratchBbs bbs_{MenuScreen::none};
  TempDir elsewhere_{"qvxlog"};
  std::optional<std::string> saved_;
};

// A line as the log writes it: its time, then what follows.
testing::AssertionResult logLine(const std::string& line, const std::string& rest) {
  static const std::regex time("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d ");
  if (line.size() > 20 && std::regex_match(line.substr(0, 20), time) && line.substr(20) == rest) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << "\"" << line << "\" is not a time and \"" << rest << "\"";
}

TEST_F(VisitLogE2e, QvxLogMovesTheLogOrTurnsItOff) {
  fs::create_directory(bbs_.dir() + "/logs");
  struct Case {
    const char* what;
    std::optional<std::string> setting;  // none: unset
    std::string log;                     // where the line goes; empty for nowhere
  };
  const Case cases[] = {
      {"unset: the door's directory", std::nullopt, bbs_.dir() + "/qvx.log"},
      {"a path elsewhere", elsewhere_.file("node3.log"), elsewhere_.file("node3.log")},
      {"a path from the door's directory", "logs/node3.log", bbs_.dir() + "/logs/node3.log"},
      {"set and empty: off", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::map<std::string, std::string> environment;
    if (c.setting) environment["QVX_LOG"] = *c.setting;
    const auto before = bbs_.files();
    pid_t pid = 0;
    EXPECT_EQ(runDoor({"nothere.cfg"}, environment, pid), 1);
    const std::string node = "node - pid " + std::to_string(pid);
    const std::string said = node +
                             " stderr quizdoor: cannot open the configuration nothere.cfg: No "
                             "such file or directory; give the path of the door's qvx.cfg "
                             "(quizsetup writes one)";
    const std::string expected = node +
                                 " visit \"\" - rounds=0 total=- end=failure: start-up: cannot "
                                 "open the configuration nothere.cfg: No such file or directory";
    if (c.log.empty()) {
      EXPECT_EQ(bbs_.files(), before);
      EXPECT_TRUE(fs::is_empty(elsewhere_.path()));
      EXPECT_TRUE(fs::is_empty(bbs_.dir() + "/logs"));
      continue;
    }
    std::ifstream in(c.log);
    std::string line, more;
    ASSERT_TRUE(std::getline(in, line)) << c.log;
    EXPECT_TRUE(logLine(line, said));
    ASSERT_TRUE(std::getline(in, line)) << c.log;
    EXPECT_TRUE(logLine(line, expected));
    EXPECT_FALSE(std::getline(in, more)) << more;
    fs::remove(c.log);
    EXPECT_EQ(bbs_.files(), before) << "the log went elsewhere too";
  }
}

// The serial side cannot be wired, so the door ends before its machine
// exists: what it says on standard error is in the log, then the visit.
TEST_F(VisitLogE2e, DoorThatCannotStartLeavesItsLines) {
  pid_t pid = 0;
  std::string errors;
  EXPECT_EQ(runDoor({"qvx.cfg"}, {{"QVX_COM1", "fd:x"}}, pid, &errors), 1);
  ASSERT_EQ(errors.substr(0, 19), "quizdoor: QVX_COM1:") << errors;
  ASSERT_EQ(errors.back(), '\n');
  const std::string said = errors.substr(0, errors.size() - 1);
  const std::string marks = "node - pid " + std::to_string(pid);
  const std::vector<std::string> entries = bbs_.logEntries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0], marks + " stderr " + said);
  EXPECT_EQ(entries[1],
            marks + " visit \"\" - rounds=0 total=- end=failure: start-up: " + said.substr(10));
}

}  // namespace
}  // namespace qvxtest
