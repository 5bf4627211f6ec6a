// The caller on a serial device; a pseudo-terminal stands in.
#include "pc/host/tty_line.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>

#include "tests/pc/host_line_cases.h"
#include "tests/pc/host_line_peer.h"

namespace pc::host {
namespace {

using pc_test::drainCaller;
using pc_test::PrintTo;
using pc_test::receiveBytes;
using pc_test::sendText;
using pc_test::serviceUntil;
using pc_test::setNonBlocking;
using pc_test::writeAll;

// Runs a TtyLine on one side of a pseudo-terminal while the tests act as the far end on the other.
// SetUp makes the pair and asks ttyname for the path, open() builds a line on that path and
// expects no error text, and the tests then move bytes, compare modes or close descriptors. The
// fixture keeps its own terminal descriptor beside the line's, so the modes can be read before,
// during and after the line's life.
class HostLineTty : public testing::Test {
 protected:
  void SetUp() override {
    int m = -1, t = -1;
    ASSERT_EQ(openpty(&m, &t, nullptr, nullptr, nullptr), 0);
    master.reset(m);
    terminal.reset(t);
    path = ttyname(t);
    // A read with nothing waiting then returns at once instead of hanging the test.
    setNonBlocking(m);
  }

  std::unique_ptr<TtyLine> open() {
    std::string error;
    std::unique_ptr<TtyLine> line = TtyLine::open(path, error);
    EXPECT_EQ(error, "");
    return line;
  }

  UniqueFd master;    // the far end: the caller's modem, as it were
  UniqueFd terminal;  // a second hold on the device, to read its modes
  std::string path;
};

TEST_F(HostLineTty, RawBytesBothWays) {
  std::unique_ptr<TtyLine> line = open();
  ASSERT_TRUE(line);
  // After the a comes what a terminal in its usual modes would change or act on: CR and LF, the
  // interrupt character 03h, XON and XOFF, erase 7Fh, and FFh, which parity marking would double.
  std::string in = "a\r\n\x03\x11\x13\x7F\xFF";
  writeAll(master.get(), in);
  EXPECT_EQ(receiveBytes(*line, in.size()), in);
  // Four bytes in, four out: translating LF to CR LF would make it five.
  EXPECT_EQ(sendText(*line, "x\ny\r"), 4u);
  EXPECT_EQ(drainCaller(master.get(), *line, 4), "x\ny\r") << "no output processing";
}

// A pseudo-terminal has no modem signals to report, so the line has to answer as if the caller
// were there, even after DTR and RTS are set and the line is serviced.
TEST_F(HostLineTty, NoModemLinesReadsAsCarrierCtsAndDsrUp) {
  std::unique_ptr<TtyLine> line = open();
  ASSERT_TRUE(line);
  line->setDataTerminalReady(true);
  line->setRequestToSend(true);
  line->service();
  EXPECT_TRUE(line->carrier());
  EXPECT_TRUE(line->clearToSend());
  EXPECT_TRUE(line->dataSetReady());
}

TEST_F(HostLineTty, SpeedAndFormatStayAsTheyWereAndTheModesComeBack) {
  termios set;
  tcgetattr(terminal.get(), &set);
  cfsetispeed(&set, B2400);
  cfsetospeed(&set, B2400);
  // CSIZE is a field of several bits, so it is cleared before CS7 goes in; ORed over CS8 it would
  // change nothing.
  set.c_cflag = (set.c_cflag & ~tcflag_t(CSIZE)) | CS7 | PARENB | CSTOPB;
  tcsetattr(terminal.get(), TCSANOW, &set);
  termios before;
  // The driver may not keep all that was asked for, so the reference is what it reports back.
  tcgetattr(terminal.get(), &before);
  constexpr tcflag_t format = CSIZE | PARENB | PARODD | CSTOPB;
  {
    // The line lives in this block alone; its destruction puts back the modes compared below.
    std::unique_ptr<TtyLine> line = open();
    ASSERT_TRUE(line);
    termios during;
    tcgetattr(terminal.get(), &during);
    EXPECT_EQ(cfgetospeed(&during), B2400);
    EXPECT_EQ(cfgetispeed(&during), B2400);
    EXPECT_EQ(during.c_cflag & format, before.c_cflag & format);
    EXPECT_FALSE(during.c_lflag & (ICANON | ECHO | ISIG));
    EXPECT_FALSE(during.c_oflag & OPOST);
  }
  termios after;
  tcgetattr(terminal.get(), &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(cfgetospeed(&after), B2400);
}

TEST_F(HostLineTty, DeviceGoneIsALostCarrier) {
  std::unique_ptr<TtyLine> line = open();
  ASSERT_TRUE(line);
  terminal.reset();
  // Closing the master hangs up the terminal side, which the line notices while it is being
  // serviced.
  master.reset();
  EXPECT_TRUE(serviceUntil(*line, [&] { return !line->carrier(); }));
}

struct TtyOpenFailure {
  const char* name;
  const char* path;
  const char* error;
};

class HostLineTtyOpen : public testing::TestWithParam<TtyOpenFailure> {};

// A failed open returns null and leaves the reason in error. /dev/null can be opened, so it has to
// be turned down for not being a terminal, with a message of its own.
TEST_P(HostLineTtyOpen, SaysWhy) {
  std::string error;
  EXPECT_FALSE(TtyLine::open(GetParam().path, error));
  EXPECT_EQ(error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(Failures, HostLineTtyOpen,
                         testing::Values(TtyOpenFailure{"Missing", "/nonexistent/ttyS9",
                                                        "cannot open: No such file or directory"},
                                         TtyOpenFailure{"NotATerminal", "/dev/null",
                                                        "not a serial device"}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
}  // namespace pc::host
