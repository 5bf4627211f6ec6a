// The sysop's drop to a command interpreter and the library's program
// runner, on a machine whose DOS environment names the interpreter: what the
// caller is told, what the status line and the port look like afterwards.
#include "door/sysop/dos_shell.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "door/bbs/door_state.h"
#include "door/bbs/time_keeping.h"
#include "door/serial/serial.h"
#include "door/serial/uart_driver.h"
#include "door/start/door_port.h"
#include "door/sysop/status_line.h"
#include "door/sysop/sysop_keys.h"
#include "door/terminal/clock_tick.h"
#include "door/terminal/keys.h"
#include "pc/host/child_processes.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/scripted_line.h"
#include "pc/uart.h"
#include "testbed/temp_dir.h"

namespace {

using door::callerInfo;
using door::doorState;

const std::string leave = "Sysop has exited to DOS, please standby ...";
const std::string back = "Sysop has returned. Thanks for waiting. ";

class DosShellTest : public ::testing::Test {
 protected:
  DosShellTest() {
    oldDir_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  ~DosShellTest() override {
    if (machine_ && doorState.vectorsHooked) door::closeDoorPort();
    door::resetDoor();
    uart_.reset();
    machine_.reset();
    std::filesystem::current_path(oldDir_);
  }

  // A door on a UART, with the status line up, on a PC whose DOS
  // environment is the given one.
  void startDoor(std::map<std::string, std::string> environment) {
    pc::MachineOptions options;
    options.clock = pc::makeSimulatedClock({2026, 12, 22, 2, 10, 0, 0, 0});
    options.environment = std::move(environment);
    options.childPrograms = pc::host::makeChildProcesses();
    machine_ = std::make_unique<pc::Machine>(std::move(options));
    door::resetDoor();
    door::doorState.ticks = door::TickCounters{};
    door::doorState.keyHooks = door::KeyHooks{};
    door::doorState.uart = door::UartQueues{};
    uart_ = std::make_unique<pc::Uart>(*machine_, 0x3F8, 4, &line);
    callerInfo.portNumber = 1;
    callerInfo.minutesLeft = 60;
    door::readClock(callerInfo.startTime);
    doorState.localDisplay = 1;
    doorState.dropFileKind = door::DropFileKind::doorSys;
    door::copyField(callerInfo.nodeText, "1");
    door::copyField(callerInfo.baudText, "2400");
    door::copyField(callerInfo.fullName, "JOHN DOE");
    door::setInactivityLimits(100, 200);
    door::openDoorPort(1);
    door::doorState.keyHooks.sysopKey = door::sysopKey;
    door::doorState.keyHooks.statusRefresh = door::statusRefresh;
    door::statusErase();
    door::statusRefresh();
  }

  void writeScript(const std::string& name, const std::string& body) {
    std::ofstream(name) << "#!/bin/sh\n" << body << "\n";
    chmod(name.c_str(), 0755);
  }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  std::string row(int r) const { return machine_->video().rowText(r - 1); }
  // Lets the transmitter hand everything to the line.
  void drain() { machine_->delay(100); }

  std::unique_ptr<pc::Machine> machine_;
  pc::ScriptedLine line;
  std::unique_ptr<pc::Uart> uart_;
  qvxtest::TempDir scratch_{"qvxshell"};
  std::string dir_ = scratch_.path();
  std::string oldDir_;
};

TEST_F(DosShellTest, F5RunsTheInterpreterAndTakesEverythingBack) {
  struct Case {
    const char* what;
    const char* shell;
    bool childRuns;
  };
  const Case cases[] = {
      {"interpreter that exits at once", "shell.sh", true},
      {"no interpreter", "missing.sh", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeScript("shell.sh", ": > ran\nexit 0");
    std::filesystem::remove("ran");
    startDoor({{"SHELL", path(c.shell)}});
    door::statusNextPage();  // the help page, which the shell's end replaces
    ASSERT_EQ(row(24).substr(0, 9), "1  Alt ->");
    pc::outp(0x3FC, 0x00);  // the port as a child program might leave it
    drain();
    line.clearSent();

    machine_->keyboard().push(pc::functionKey(5));
    EXPECT_EQ(door::pollLocalKey(), 0);  // taken by the sysop's keys
    drain();

    EXPECT_EQ(std::filesystem::exists("ran"), c.childRuns);
    EXPECT_EQ(line.sent(), "\r\n" + leave + "\r\n\r\n" + back + "\r\n");
    EXPECT_EQ(row(24).substr(0, 19), "1 (2400) JOHN DOE  ");
    EXPECT_EQ(doorState.windowBottom, 22);
    EXPECT_EQ(doorState.tickSuspended, 0);
    EXPECT_EQ(uart_->mcr(), 0x0B);  // DTR, RTS and OUT2 again
    door::closeDoorPort();
    uart_.reset();
  }
}

TEST_F(DosShellTest, PrepareStopsTheTickAndGivesTheChildTheWholeScreen) {
  startDoor({});  // neither COMSPEC nor SHELL: the default interpreter
  EXPECT_EQ(door::shellPrepare(), std::optional<std::string>("/bin/sh"));
  EXPECT_EQ(doorState.tickSuspended, 1);
  EXPECT_EQ(doorState.windowBottom, 24);
  door::shellRestore();
  EXPECT_EQ(doorState.tickSuspended, 0);
  EXPECT_EQ(doorState.windowBottom, 22);
}

TEST_F(DosShellTest, RunProgramGivesTheChildsResult) {
  writeScript("code.sh", "exit ${1:-5}");
  struct Case {
    const char* name;
    const char* argument;
    int result;
  };
  const Case cases[] = {
      {"true", "", 0},                   // found along PATH
      {"false", "", 1},                  //
      {"./code.sh", "7", 7},             // the argument is the command tail
      {"./code.sh", "", 5},              // an empty tail passes nothing
      {"no-such-program-here", "", -1},  // not on PATH
      {"./missing.sh", "", -1},          // no such file
  };
  startDoor({{"PATH", "/usr/bin:/bin"}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(door::runProgram(c.name, c.argument), c.result);
    EXPECT_EQ(doorState.tickSuspended, 0);
    EXPECT_EQ(doorState.windowBottom, 22);
  }
}

}  // namespace
