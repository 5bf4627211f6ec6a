// The door listening for its caller: a TCP client calls.
#include "pc/host/listen_line.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include "pc/host/caller_wait.h"
#include "pc/host/stream_line.h"
#include "pc/host/telnet_line.h"
#include "tests/pc/host_line_cases.h"
#include "tests/pc/host_line_peer.h"

namespace pc::host {
namespace {

using pc_test::drainCaller;
using pc_test::PrintTo;
using pc_test::readBytes;
using pc_test::receiveBytes;
using pc_test::sendText;
using pc_test::serviceUntil;
using pc_test::setNonBlocking;
using pc_test::telnetOpening;
using pc_test::writeAll;

// A TCP client connected to "HOST:PORT" (IPv4), or nothing.
UniqueFd connectTo(const std::string& address) {
  size_t colon = address.rfind(':');
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(uint16_t(std::stoi(address.substr(colon + 1))));
  inet_pton(AF_INET, address.substr(0, colon).c_str(), &to.sin_addr);
  UniqueFd fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  // The kernel completes the handshake for a listening socket by itself, so this blocking connect
  // returns before the line has been serviced, and one thread can play both ends. A refused call
  // yields an empty UniqueFd, which the tests read as false.
  if (connect(fd.get(), reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) return UniqueFd();
  return fd;
}

// Port 0 makes the system pick a free port, so tests running side by side don't collide; address()
// then tells the real one. The error check doesn't stop the test, so each caller asserts that the
// line isn't null before using it.
std::unique_ptr<ListenLine> listenOnAnyPort() {
  std::string error;
  std::unique_ptr<ListenLine> line = ListenLine::open("127.0.0.1", 0, error);
  EXPECT_EQ(error, "");
  return line;
}

TEST(HostLineListen, NoCarrierUntilACallerConnects) {
  std::unique_ptr<ListenLine> line = listenOnAnyPort();
  ASSERT_TRUE(line);
  EXPECT_TRUE(line->address().starts_with("127.0.0.1:")) << line->address();
  EXPECT_NE(line->address(), "127.0.0.1:0") << "the port the system picked";
  line->service();
  EXPECT_TRUE(line->waiting());
  EXPECT_FALSE(line->carrier());
  EXPECT_FALSE(line->dataSetReady());
  // With nobody connected the line still reports all six bytes as taken.
  EXPECT_EQ(sendText(*line, "nobody"), 6u) << "goes nowhere";
}

TEST(HostLineListen, AcceptsOneTelnetCaller) {
  std::unique_ptr<ListenLine> line = listenOnAnyPort();
  ASSERT_TRUE(line);
  UniqueFd caller = connectTo(line->address());
  ASSERT_TRUE(caller);
  ASSERT_TRUE(serviceUntil(*line, [&] { return line->carrier(); }));
  EXPECT_FALSE(line->waiting());
  // Reads the telnet opening off first, so that the later drain sees nothing but the answer to the
  // data.
  EXPECT_EQ(readBytes(caller.get(), telnetOpening.size()), telnetOpening);
  // From here a read that finds nothing returns at once, where a blocking one would hang the test.
  setNonBlocking(caller.get());
  writeAll(caller.get(), "hi\r\n");
  EXPECT_EQ(receiveBytes(*line, 3), "hi\r");
  // 0xFF is telnet's IAC, so as data it must be doubled on the wire: the sender counts one byte
  // and the caller gets two.
  EXPECT_EQ(sendText(*line, "\xFF"), 1u);
  EXPECT_EQ(drainCaller(caller.get(), *line, 2), TN_IAC TN_IAC);

  caller.reset();
  EXPECT_TRUE(serviceUntil(*line, [&] { return !line->carrier(); }));
  // The line takes one call in its life: after the hangup its port refuses the next connection.
  EXPECT_FALSE(connectTo(line->address())) << "no second caller";
  line->service();
  EXPECT_FALSE(line->carrier());
}

TEST(HostLineListen, DtrDroppedByTheDoorHangsUpTheCaller) {
  std::unique_ptr<ListenLine> line = listenOnAnyPort();
  ASSERT_TRUE(line);
  line->setDataTerminalReady(true);
  UniqueFd caller = connectTo(line->address());
  ASSERT_TRUE(serviceUntil(*line, [&] { return line->carrier(); }));
  line->setDataTerminalReady(false);
  // No service comes between: dropping DTR itself takes the carrier down.
  EXPECT_FALSE(line->carrier());
  // Asks for one byte more than the opening holds, so the read ends short only when the line has
  // closed its side.
  EXPECT_EQ(readBytes(caller.get(), telnetOpening.size() + 1), telnetOpening) << "then the end";
}

TEST(HostLineListen, DtrDroppedBeforeAnyoneCalledStopsTheWait) {
  std::unique_ptr<ListenLine> line = listenOnAnyPort();
  ASSERT_TRUE(line);
  line->setDataTerminalReady(true);
  line->setDataTerminalReady(false);
  EXPECT_FALSE(line->waiting());
  EXPECT_FALSE(connectTo(line->address()));
}

TEST(HostLineListen, AnAddressThatCannotBeBoundSaysWhy) {
  std::unique_ptr<ListenLine> first = listenOnAnyPort();
  ASSERT_TRUE(first);
  uint16_t port = uint16_t(std::stoi(first->address().substr(first->address().rfind(':') + 1)));
  std::string error;
  // The first line still holds this port, which makes the bind fail.
  EXPECT_FALSE(ListenLine::open("127.0.0.1", port, error));
  EXPECT_EQ(error, "cannot bind: Address already in use");
  EXPECT_FALSE(ListenLine::open("192.0.2.1", 2323, error)) << "not an address of this host";
  EXPECT_EQ(error, "cannot bind: Cannot assign requested address");
}

TEST(HostLineListen, WaitForCallersReturnsWithTheCallerOnTheLine) {
  std::array<std::unique_ptr<Line>, 4> lines;
  // Index 2 is announced as COM3; the other three slots stay null and must be passed over.
  lines[2] = listenOnAnyPort();
  ASSERT_TRUE(lines[2]);
  std::string address = static_cast<ListenLine&>(*lines[2]).address();
  // The call has to be placed before waitForCallers, which holds this thread until a caller is
  // there; until then the connection sits in the listen queue.
  UniqueFd caller = connectTo(address);
  testing::internal::CaptureStderr();
  waitForCallers(lines, nullptr);
  std::string notice = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(lines[2]->carrier());
  EXPECT_NE(notice.find("QVX_COM3: waiting for a caller on " + address), std::string::npos)
      << notice;
}

}  // namespace
}  // namespace pc::host
