// A long file shown non-stop to a caller who reads slowly, through the
// directly driven UART and through the FOSSIL driver: the caller's Ctrl-K,
// or the sysop's, ends the display, and the caller's Ctrl-S holds it.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "door/bbs/door_state.h"
#include "door/bbs/time_keeping.h"
#include "door/serial/serial.h"
#include "door/serial/uart_driver.h"
#include "door/terminal/clock_tick.h"
#include "door/terminal/file_display.h"
#include "pc/int14_drivers.h"
#include "pc/scripted_line.h"
#include "pc/uart.h"
#include "tests/support/door_fixture.h"

namespace {

using door::callerInfo;
using door::doorState;

// The caller's terminal takes this much every tick of its own: about 2400
// bytes a second, a slow modem.
constexpr long readPerStep = 240;
constexpr unsigned readStepMs = 100;
constexpr int fileLines = 20000;
constexpr unsigned stopAfterMs = 2000;
constexpr unsigned giveUpAfterMs = 120000;

std::string numberedLines(int n) {
  std::string file;
  for (int i = 1; i <= n; ++i) {
    char line[32];
    std::snprintf(line, sizeof line, "Line %05d\r\n", i);
    file += line;
  }
  return file;
}

enum class Mode { uart, fossil };
enum class From { caller, sysop };

class PacedDisplayTest : public qvxtest::DoorFixture {
 protected:
  PacedDisplayTest() {
    machine().after(giveUpAfterMs, [] { doorState.doorExit = 1; });
  }
  ~PacedDisplayTest() override {
    if (doorState.vectorsHooked) door::serialClose();
  }

  // Opening the port hooks the door's vectors, the screen's among them.
  void open(Mode mode) {
    doorState.localDisplay = 1;
    doorState.localLogin = 0;
    callerInfo.minutesLeft = 60;
    callerInfo.pageLength = 0;
    door::readClock(callerInfo.startTime);
    door::setInactivityLimits(100, 200);
    if (mode == Mode::uart) {
      uart = std::make_unique<pc::Uart>(machine(), 0x3F8, 4, &line);
      callerInfo.portNumber = 1;
      door::serialOpen(1);
    } else {
      pc::installFossilDriver(machine(), {&line, nullptr, nullptr, nullptr});
      ASSERT_EQ(door::parsePortSetting("PORT:F:1"), 0);
      door::serialOpen(callerInfo.portNumber);
    }
    line.limitRoom(0);
    line.lowerCtsWhenFull(true);
    readSlowly();
  }

  // The caller reads a little every step, for as long as the test runs.
  void readSlowly() {
    machine().after(readStepMs, [this] {
      line.allowMore(readPerStep);
      readSlowly();
    });
  }

  void ctrlKAfter(unsigned ms, From from) {
    machine().after(ms, [this, from] {
      sentAtStop = line.sent().size();
      if (from == From::caller) {
        line.callerSends("\x0B");
      } else {
        machine().keyboard().push(pc::asciiKey(0x0B));
      }
    });
  }

  uint16_t showLongFile() {
    writeFile("qvx.ins", numberedLines(fileLines));
    return door::doorShowFile("qvx.ins");
  }

  pc::ScriptedLine line;
  std::unique_ptr<pc::Uart> uart;
  size_t sentAtStop = 0;
};

struct StopCase {
  const char* name;
  Mode mode;
  From from;
};

class PacedDisplayStopTest : public PacedDisplayTest,
                             public testing::WithParamInterface<StopCase> {};

// The display ends soon after the Ctrl-K: what was sent after it is at
// most what was already on its way, far from the whole file.
TEST_P(PacedDisplayStopTest, CtrlKEndsTheDisplay) {
  const StopCase& c = GetParam();
  open(c.mode);
  ctrlKAfter(stopAfterMs, c.from);
  EXPECT_EQ(showLongFile(), 0);
  EXPECT_LT(nowMs(), stopAfterMs + 2000);
  EXPECT_GT(sentAtStop, 0u);
  EXPECT_LT(line.sent().size(), sentAtStop + 4096);
  EXPECT_EQ(line.sent().find("Line 20000"), std::string::npos);
  EXPECT_EQ(doorState.outputAbort, 0);
  EXPECT_EQ(doorState.abortCheck, 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, PacedDisplayStopTest,
                         testing::Values(StopCase{"UartCaller", Mode::uart, From::caller},
                                         StopCase{"UartSysop", Mode::uart, From::sysop},
                                         StopCase{"FossilCaller", Mode::fossil, From::caller},
                                         StopCase{"FossilSysop", Mode::fossil, From::sysop}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Ctrl-S holds the output within what was already on its way, though the
// slow reader's line lowers and raises CTS meanwhile; the next key lets it go
// on, and the whole file arrives in the end.
TEST_F(PacedDisplayTest, CtrlSHoldsTheDisplayUntilTheNextKey) {
  constexpr unsigned holdMs = 5000;
  constexpr int shortFileLines = 2000;
  open(Mode::uart);
  size_t atHold = 0, afterHold = 0;
  machine().after(stopAfterMs, [&] { line.callerSends("\x13"); });
  machine().after(stopAfterMs + readStepMs, [&] { atHold = line.sent().size(); });
  machine().after(stopAfterMs + holdMs, [&] {
    afterHold = line.sent().size();
    line.callerSends("x");
  });
  writeFile("qvx.ins", numberedLines(shortFileLines));
  EXPECT_EQ(door::doorShowFile("qvx.ins"), 0);
  machine().delay(holdMs);  // what was still queued
  EXPECT_GT(atHold, 0u);
  EXPECT_EQ(afterHold, atHold);
  std::string whole = "\r\n" + numberedLines(shortFileLines);
  EXPECT_TRUE(line.sent() == whole) << line.sent().size() << " of " << whole.size() << " bytes";
  EXPECT_EQ(door::serialByteWaiting(), 0);  // the restarting key is not delivered
}

}  // namespace
