// The caller on the standard streams: pipes and a pseudo-terminal stand in
// for what the BBS hands over.
#include "pc/host/stdio_line.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>

#include "pc/host/caller_wait.h"
#include "pc/host/stream_line.h"
#include "tests/pc/host_line_cases.h"
#include "tests/pc/host_line_peer.h"

namespace pc::host {
namespace {

using pc_test::allByteValues;
using pc_test::drainCaller;
using pc_test::IgnoreSigpipe;
using pc_test::PrintTo;
using pc_test::readBytes;
using pc_test::receiveBytes;
using pc_test::sendText;
using pc_test::sendUntilHeldBack;
using pc_test::serviceUntil;
using pc_test::setNonBlocking;
using pc_test::writeAll;

struct Pipe {
  UniqueFd read, write;
};

Pipe makePipe() {
  int fds[2] = {-1, -1};
  pipe2(fds, O_CLOEXEC);
  return {UniqueFd(fds[0]), UniqueFd(fds[1])};
}

class HostLineStdio : public testing::Test {
 protected:
  Pipe input = makePipe();   // the host writes, the line reads
  Pipe output = makePipe();  // the line writes, the host reads
};

TEST_F(HostLineStdio, RawBytesBothWays) {
  StdioLine line(input.read.get(), output.write.get());
  std::string bytes = allByteValues() + "\r\n";
  writeAll(input.write.get(), bytes);
  EXPECT_EQ(receiveBytes(line, bytes.size()), bytes);
  EXPECT_EQ(sendText(line, bytes), bytes.size());
  setNonBlocking(output.read.get());
  EXPECT_EQ(drainCaller(output.read.get(), line, bytes.size()), bytes);
  EXPECT_TRUE(line.carrier());
}

TEST_F(HostLineStdio, EndOfInputIsALostCarrier) {
  StdioLine line(input.read.get(), output.write.get());
  writeAll(input.write.get(), "last");
  input.write.reset();
  EXPECT_EQ(receiveBytes(line, 4), "last");
  EXPECT_FALSE(line.carrier());
  EXPECT_FALSE(line.dataSetReady());
}

TEST_F(HostLineStdio, CtsFallsWhileTheHostDoesNotRead) {
  IgnoreSigpipe ignore;
  StdioLine line(input.read.get(), output.write.get());
  size_t taken = sendUntilHeldBack(line, 'z');
  EXPECT_FALSE(line.clearToSend());
  setNonBlocking(output.read.get());
  EXPECT_EQ(drainCaller(output.read.get(), line, taken), std::string(taken, 'z'));
  EXPECT_TRUE(line.clearToSend());
}

TEST_F(HostLineStdio, FlagsComeBackAndTheStreamsStayOpen) {
  {
    StdioLine line(input.read.get(), output.write.get());
    EXPECT_TRUE(fcntl(input.read.get(), F_GETFL) & O_NONBLOCK);
    EXPECT_TRUE(fcntl(output.write.get(), F_GETFL) & O_NONBLOCK);
  }
  EXPECT_FALSE(fcntl(input.read.get(), F_GETFL) & O_NONBLOCK);
  EXPECT_FALSE(fcntl(output.write.get(), F_GETFL) & O_NONBLOCK);
  writeAll(output.write.get(), "open");
  EXPECT_EQ(readBytes(output.read.get(), 4), "open");
}

TEST_F(HostLineStdio, TerminalInputIsRawForTheCall) {
  int master = -1, terminal = -1;
  ASSERT_EQ(openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
  UniqueFd masterFd(master), terminalFd(terminal);
  termios before;
  tcgetattr(terminal, &before);
  ASSERT_TRUE(before.c_lflag & ICANON);
  {
    StdioLine line(terminal, output.write.get());
    termios during;
    tcgetattr(terminal, &during);
    EXPECT_FALSE(during.c_lflag & (ICANON | ECHO | ISIG));
    EXPECT_FALSE(during.c_iflag & (ICRNL | IXON));
    writeAll(master, "a\r\x03\x11");  // Enter, Ctrl-C, Ctrl-Q: data, not line editing
    EXPECT_EQ(receiveBytes(line, 4), "a\r\x03\x11");
  }
  termios after;
  tcgetattr(terminal, &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
}

// The real standard streams, in a child process whose descriptors 0 and 1
// are pipes: it echoes until the carrier goes, then reports in its exit
// status whether the flags came back (0), or not (2).
TEST_F(HostLineStdio, OnTheProcessStandardStreams) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    input.write.reset();
    output.read.reset();
    dup2(input.read.get(), 0);
    dup2(output.write.get(), 1);
    {
      StdioLine line;
      serviceUntil(line, [&] {
        uint8_t bytes[64];
        size_t n = line.receive(bytes, sizeof bytes);
        line.send(bytes, n);
        return !line.carrier();
      });
    }
    bool restored = !(fcntl(0, F_GETFL) & O_NONBLOCK) && !(fcntl(1, F_GETFL) & O_NONBLOCK);
    _exit(restored ? 0 : 2);
  }
  input.read.reset();
  output.write.reset();
  writeAll(input.write.get(), "echo\xFF\r\n");
  EXPECT_EQ(readBytes(output.read.get(), 7), "echo\xFF\r\n");
  input.write.reset();  // the end of input: the child's carrier goes
  int status = -1;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace pc::host
