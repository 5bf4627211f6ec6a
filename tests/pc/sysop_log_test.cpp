// The sysop's lines: on standard error whole, and in the door's log with the
// time, the node and the process in front, one write per line.
#include "pc/sysop_log.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "testbed/temp_dir.h"

namespace {

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

class SysopLogTest : public testing::Test {
 protected:
  SysopLogTest() { pc::sysopLog = pc::SysopLog{.path = logPath_, .processId = "4711"}; }
  ~SysopLogTest() override { pc::sysopLog = pc::SysopLog{}; }

  std::string log() const { return readAll(logPath_); }
  // A machine on the simulated clock, from 2027-01-03 21:40:12.
  static std::unique_ptr<pc::Machine> machineAt2140() {
    pc::MachineOptions options;
    options.clock = pc::makeSimulatedClock({2027, 1, 3, 0, 21, 40, 12, 0});
    return std::make_unique<pc::Machine>(std::move(options));
  }

  qvxtest::TempDir dir_;
  std::string logPath_ = dir_.file("qvx.log");
};

TEST(SysopLogPath, FollowsQvxLogAndTheCurrentDirectory) {
  struct Case {
    const char* setting;  // null: unset
    const char* path;
  };
  const Case cases[] = {
      {nullptr, "/bbs/doors/quorvex/qvx.log"},
      {"", ""},  // off
      {"/var/log/quizdoor/node3.log", "/var/log/quizdoor/node3.log"},
      {"logs/qvx.log", "/bbs/doors/quorvex/logs/qvx.log"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting ? c.setting : "unset");
    EXPECT_EQ(pc::sysopLogPath(c.setting, "/bbs/doors/quorvex"), c.path);
  }
  // A current directory that cannot be told: the door's directory still.
  EXPECT_EQ(pc::sysopLogPath(nullptr, ""), "qvx.log");
}

TEST_F(SysopLogTest, StandardErrorLineIsInTheLogWithTheMachinesTimeAndTheNode) {
  auto machine = machineAt2140();
  testing::internal::CaptureStderr();
  pc::tellSysop("quizdoor: QVX_COM1: waiting for a caller on 0.0.0.0:2323");
  machine->delay(2500);
  pc::setSysopLogNode("3");
  pc::tellSysop("quizdoor: cannot write qvx.scr: No space left on device");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "quizdoor: QVX_COM1: waiting for a caller on 0.0.0.0:2323\n"
            "quizdoor: cannot write qvx.scr: No space left on device\n");
  EXPECT_EQ(log(),
            "2027-01-03 21:40:12 node - pid 4711 stderr quizdoor: QVX_COM1: waiting for a caller "
            "on 0.0.0.0:2323\n"
            "2027-01-03 21:40:14 node 3 pid 4711 stderr quizdoor: cannot write qvx.scr: No space "
            "left on device\n");
}

TEST_F(SysopLogTest, LogOnlyEntriesStayOffStandardError) {
  auto machine = machineAt2140();
  testing::internal::CaptureStderr();
  pc::appendSysopLog("visit \"JOHN DOE\" - rounds=0 total=- end=carrier lost");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(log(),
            "2027-01-03 21:40:12 node - pid 4711 visit \"JOHN DOE\" - rounds=0 total=- "
            "end=carrier lost\n");
}

// A drop file or a caller's text inside a line cannot start a line of its
// own, nor act on the terminal that shows the log.
TEST_F(SysopLogTest, ControlBytesNeverBreakALine) {
  auto machine = machineAt2140();
  pc::setSysopLogNode("\033 7\n");
  testing::internal::CaptureStderr();
  pc::tellSysop("quizdoor: one\ntwo\r\033[2J\tthree\177");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "quizdoor: onetwo[2Jthree\n");
  EXPECT_EQ(log(), "2027-01-03 21:40:12 node 7 pid 4711 stderr quizdoor: onetwo[2Jthree\n");
  pc::setSysopLogNode("\r\n");
  EXPECT_EQ(pc::sysopLog.node, "-");
}

// Said once, on standard error alone; the lines go on to standard error.
TEST_F(SysopLogTest, LogThatCannotBeWrittenIsSaidOnce) {
  pc::sysopLog.path = dir_.path().string();  // a directory
  testing::internal::CaptureStderr();
  pc::tellSysop("quizdoor: first");
  pc::tellSysop("quizdoor: second");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "quizdoor: first\n" + std::string(program_invocation_short_name) +
                ": cannot write the log " + pc::sysopLog.path + ": " + std::strerror(EISDIR) +
                "\nquizdoor: second\n");
}

TEST_F(SysopLogTest, NoLogWhenItIsOff) {
  pc::sysopLog.path = "";
  testing::internal::CaptureStderr();
  pc::tellSysop("quizdoor: said");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "quizdoor: said\n");
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
}

// Opened and closed for every line: a log renamed away by logrotate is made
// afresh at the next line, and the renamed one keeps what it had.
TEST_F(SysopLogTest, RotatedLogIsMadeAfreshAtTheNextLine) {
  auto machine = machineAt2140();
  pc::appendSysopLog("visit one");
  std::filesystem::rename(logPath_, logPath_ + ".1");
  pc::appendSysopLog("visit two");
  EXPECT_EQ(readAll(logPath_ + ".1"), "2027-01-03 21:40:12 node - pid 4711 visit one\n");
  EXPECT_EQ(log(), "2027-01-03 21:40:12 node - pid 4711 visit two\n");
}

// Doors on several nodes append to one log at once: every line is whole,
// however long, and none is lost.
TEST_F(SysopLogTest, ProcessesAppendingTogetherNeverCutIntoEachOthersLines) {
  constexpr int processes = 4;
  constexpr int linesEach = 400;
  constexpr size_t bodySize = 6000;  // more than a pipe's atomic write
  std::vector<pid_t> children;
  for (int p = 0; p < processes; ++p) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      pc::sysopLog.processId = std::to_string(p);
      const std::string body(bodySize, char('a' + p));
      for (int i = 0; i < linesEach; ++i) pc::appendSysopLog(body);
      _exit(0);
    }
    children.push_back(pid);
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::map<int, int> whole;
  const std::string all = log();
  size_t lines = 0;
  for (size_t at = 0, eol; (eol = all.find('\n', at)) != std::string::npos; at = eol + 1) {
    ++lines;
    const std::string line = all.substr(at, eol - at);
    const size_t pid = line.find(" node - pid ");
    ASSERT_EQ(pid, 19u) << line.substr(0, 80);
    const int p = line[pid + 12] - '0';
    ASSERT_TRUE(p >= 0 && p < processes) << line.substr(0, 80);
    EXPECT_EQ(line.substr(pid + 13), " " + std::string(bodySize, char('a' + p)));
    ++whole[p];
  }
  EXPECT_EQ(lines, size_t(processes * linesEach));
  for (int p = 0; p < processes; ++p) EXPECT_EQ(whole[p], linesEach) << "process " << p;
}

}  // namespace
