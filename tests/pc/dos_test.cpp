// DOS functions of int 21h on a machine: display output, writes to the
// standard handles, date and time, the environment.
#include "pc/dos.h"

#include <gtest/gtest.h>

#include <string>

#include "pc/machine.h"
#include "tests/pc/fakes.h"

namespace {

using pc_test::call;

pc::DateTime startAt(int year, int month, int day, int hour, int minute, int second) {
  pc::DateTime t;
  t.year = year;
  t.month = month;
  t.day = day;
  t.hour = hour;
  t.minute = minute;
  t.second = second;
  return t;
}

class DosTest : public ::testing::Test {
 protected:
  pc::Registers dos(pc::Registers r) {
    pc::intr(0x21, r);
    return r;
  }
  pc::Registers writeHandle(uint16_t handle, std::string_view bytes) {
    pc::Registers r = call(0x40, 0, handle, uint16_t(bytes.size()));
    r.dsdx = bytes.data();
    return dos(r);
  }

  pc_test::FakeConsole* console = nullptr;
  pc::Machine m{pc_test::fakeConsoleOptions(console, startAt(1993, 1, 1, 23, 59, 58))};
};

TEST_F(DosTest, DisplayOutputGoesThroughTheAnsiDriver) {
  for (char ch : std::string_view("\033[1;31mA")) dos(call(0x02, 0, 0, 0, uint8_t(ch)));
  EXPECT_EQ(m.video().cell(0, 0), (pc::Cell{'A', 0x0C}));
}

TEST_F(DosTest, WritesToStandardOutputAndErrorShowOnTheScreen) {
  for (uint16_t handle : {1, 2}) {
    SCOPED_TRACE(handle);
    pc::Registers r = writeHandle(handle, "Hi\r\n");
    EXPECT_EQ(r.ax, 4);
    EXPECT_FALSE(r.carry);
  }
  EXPECT_EQ(m.video().rowText(0).substr(0, 3), "Hi ");
  EXPECT_EQ(m.video().rowText(1).substr(0, 3), "Hi ");
  EXPECT_EQ(m.video().cursorRow(), 2);
}

TEST_F(DosTest, WritesToOtherHandlesFailWithInvalidHandle) {
  for (uint16_t handle : {0, 3, 5, 0xFFFF}) {
    pc::Registers r = writeHandle(handle, "no");
    EXPECT_TRUE(r.carry) << handle;
    EXPECT_EQ(r.ax, 6) << handle;
  }
  EXPECT_EQ(m.video().rowText(0), std::string(80, ' '));
}

TEST_F(DosTest, WriteToAHandleDoesNotCallDisplayOutputBackThroughTheVector) {
  int displayCalls = 0;
  pc::Handler previous = pc::getVector(0x21);
  pc::setVector(0x21, [&, previous](pc::Registers& r) {
    if (r.ah() == 0x02) ++displayCalls;
    previous(r);
  });
  writeHandle(1, "abc");
  EXPECT_EQ(displayCalls, 0);
  EXPECT_EQ(m.video().rowText(0).substr(0, 3), "abc");
}

TEST_F(DosTest, DateAndTimeFollowTheClockPastMidnight) {
  pc::Registers date = dos(call(0x2A));
  EXPECT_EQ(date.cx, 1993);
  EXPECT_EQ(date.dh(), 1);
  EXPECT_EQ(date.dl(), 1);
  EXPECT_EQ(date.al(), 5);  // Friday

  m.delay(2500);
  date = dos(call(0x2A));
  EXPECT_EQ(date.cx, 1993);
  EXPECT_EQ(date.dh(), 1);
  EXPECT_EQ(date.dl(), 2);
  EXPECT_EQ(date.al(), 6);  // Saturday
  pc::Registers time = dos(call(0x2C));
  EXPECT_EQ(time.ch(), 0);
  EXPECT_EQ(time.cl(), 0);
  EXPECT_EQ(time.dh(), 0);
  EXPECT_EQ(time.dl(), 50);
}

TEST(DosEnvironment, VariablesAndTheCommandInterpreter) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> environment;
    const char* variable;
    std::optional<std::string> want;
  } cases[] = {
      {"set", {{"PATH", "/usr/bin"}}, "PATH", "/usr/bin"},
      {"unset", {{"PATH", "/usr/bin"}}, "TEMP", std::nullopt},
      {"case matters", {{"PATH", "/usr/bin"}}, "path", std::nullopt},
      {"COMSPEC given", {{"COMSPEC", "/bin/dash"}, {"SHELL", "/bin/zsh"}}, "COMSPEC", "/bin/dash"},
      {"COMSPEC from SHELL", {{"SHELL", "/bin/zsh"}}, "COMSPEC", "/bin/zsh"},
      {"COMSPEC default", {}, "COMSPEC", "/bin/sh"},
  };
  for (const Case& c : cases) {
    pc::MachineOptions options;
    options.environment = c.environment;
    pc::Machine m(std::move(options));
    EXPECT_EQ(m.dos().getenv(c.variable), c.want) << c.name;
  }
}

}  // namespace
