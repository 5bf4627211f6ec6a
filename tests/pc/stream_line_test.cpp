// The caller on a socket, raw or telnet, against the test's end of a socket
// pair: what both kinds share, and the raw line's bytes.
#include "pc/host/stream_line.h"

#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <atomic>
#include <thread>

#include "pc/host/telnet_line.h"
#include "tests/pc/host_line_cases.h"
#include "tests/pc/host_line_peer.h"

namespace pc::host {
namespace {

using pc_test::allByteValues;
using pc_test::BackgroundWriter;
using pc_test::bound;
using pc_test::drainCaller;
using pc_test::outputBound;
using pc_test::patternByte;
using pc_test::PrintTo;
using pc_test::readNow;
using pc_test::receiveBytes;
using pc_test::sendText;
using pc_test::sendUntilHeldBack;
using pc_test::serviceUntil;
using pc_test::setNonBlocking;
using pc_test::writeAll;

enum class SocketKind { raw, telnet };

std::string kindName(SocketKind kind) {
  return kind == SocketKind::raw ? "Raw" : "Telnet";
}

std::unique_ptr<StreamLine> openSocketLine(SocketKind kind, int fd) {
  StreamEnds ends{fd, fd, true};
  if (kind == SocketKind::telnet) return std::make_unique<TelnetLine>(ends);
  return std::make_unique<StreamLine>(ends);
}

class HostLineSocket : public testing::TestWithParam<SocketKind> {
 protected:
  void SetUp() override {
    pc_test::SocketPair pair = pc_test::makeSocketPair();
    ASSERT_TRUE(pair.line && pair.caller);
    // A small socket buffer, so that a caller who does not read holds the
    // door back soon.
    int small = 4096;
    setsockopt(pair.line.get(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    caller = std::move(pair.caller);
    setNonBlocking(caller.get());
    line = openSocketLine(GetParam(), pair.line.release());
    readNow(caller.get());  // the telnet negotiation, when there is one
  }

  UniqueFd caller;
  std::unique_ptr<StreamLine> line;
};

TEST_P(HostLineSocket, SignalsAreUpWhileConnected) {
  line->service();
  EXPECT_TRUE(line->carrier());
  EXPECT_TRUE(line->clearToSend());
  EXPECT_TRUE(line->dataSetReady());
  EXPECT_EQ(line->room(), outputBound);
}

TEST_P(HostLineSocket, TextGoesBothWays) {
  writeAll(caller.get(), "hello");
  EXPECT_EQ(receiveBytes(*line, 5), "hello");
  EXPECT_EQ(sendText(*line, "welcome"), 7u);
  EXPECT_EQ(drainCaller(caller.get(), *line, 7), "welcome");
}

TEST_P(HostLineSocket, EndOfInputTakesTheCarrierForGood) {
  writeAll(caller.get(), "bye");
  caller.reset();
  EXPECT_EQ(receiveBytes(*line, 3), "bye") << "what came before the end is still read";
  EXPECT_FALSE(line->carrier());
  EXPECT_FALSE(line->dataSetReady());
  EXPECT_EQ(sendText(*line, "lost"), 4u) << "bytes after the hang-up go nowhere";
  EXPECT_TRUE(line->clearToSend());
  line->service();
  EXPECT_FALSE(line->carrier());
}

TEST_P(HostLineSocket, HangUpIsNoticedWhileTheInputIsFull) {
  writeAll(caller.get(), std::string(3 * bound, patternByte(0)));
  caller.reset();
  EXPECT_TRUE(serviceUntil(*line, [&] { return !line->carrier(); }));
  EXPECT_EQ(line->available(), bound);
}

TEST_P(HostLineSocket, DroppingDtrShutsTheSocketDown) {
  line->setDataTerminalReady(true);
  sendText(*line, "bye");
  line->setDataTerminalReady(false);
  EXPECT_FALSE(line->carrier());
  EXPECT_EQ(readNow(caller.get()), "bye") << "what was sent before the hang-up";
  char byte;
  EXPECT_EQ(read(caller.get(), &byte, 1), 0) << "the caller sees the end of the connection";
}

TEST_P(HostLineSocket, BytesSentGoOutByTheNextServiceAndTheMachineWaitsForThem) {
  sendText(*line, "k");
  std::vector<pollfd> fds;
  line->addFds(fds);
  ASSERT_EQ(fds.size(), 1u);
  EXPECT_TRUE(fds[0].events & POLLOUT) << "a machine about to sleep wakes to write them";
  line->service();
  EXPECT_EQ(readNow(caller.get()), "k");
  fds.clear();
  line->addFds(fds);
  EXPECT_FALSE(fds[0].events & POLLOUT) << "nothing left to write";
}

TEST_P(HostLineSocket, DtrLowFromTheStartIsNoHangUp) {
  line->setDataTerminalReady(false);  // a UART's MCR starts at 0
  line->service();
  EXPECT_TRUE(line->carrier());
  EXPECT_EQ(sendText(*line, "x"), 1u);
  EXPECT_EQ(drainCaller(caller.get(), *line, 1), "x");
}

TEST_P(HostLineSocket, CtsFallsWhileTheCallerDoesNotReadAndNothingIsLost) {
  size_t taken = sendUntilHeldBack(*line, 'x');
  EXPECT_EQ(line->room(), 0u);
  EXPECT_FALSE(line->clearToSend());
  EXPECT_EQ(sendText(*line, "y"), 0u) << "a full line takes nothing";
  line->service();
  EXPECT_FALSE(line->clearToSend()) << "still held back while the caller does not read";

  std::string read = drainCaller(caller.get(), *line, taken);
  EXPECT_TRUE(line->clearToSend());
  EXPECT_EQ(line->room(), outputBound);
  EXPECT_EQ(read, std::string(taken, 'x'));
}

// The UART asks for the three modem signals at once on every register
// access: they say what the three single answers say, connected, held back
// by a caller who does not read, and after the end of input.
TEST_P(HostLineSocket, ModemSignalsTogetherAgreeWithEachAlone) {
  auto alone = [this] {
    return uint8_t((line->clearToSend() ? 0x10 : 0) | (line->dataSetReady() ? 0x20 : 0) |
                   (line->carrier() ? 0x80 : 0));
  };
  line->service();
  EXPECT_EQ(line->modemSignals(), 0xB0);
  sendUntilHeldBack(*line, 'x');
  EXPECT_EQ(line->modemSignals(), 0xA0);
  EXPECT_EQ(line->modemSignals(), alone());
  caller.reset();
  line->service();
  EXPECT_EQ(line->modemSignals(), 0x10);
  EXPECT_EQ(line->modemSignals(), alone());
}

// A line without a modem has RTS too: while the door holds it low the line
// hands over nothing and takes nothing from the descriptor, so the kernel
// keeps what the caller sends; once it rises, everything comes in order.
TEST_P(HostLineSocket, RtsLowHoldsTheCallersBytesUntilItRises) {
  constexpr size_t pasted = 3000;
  std::string text(pasted, '\0');
  for (size_t i = 0; i < pasted; ++i) text[i] = patternByte(i);
  line->setRequestToSend(false);
  writeAll(caller.get(), text);
  for (int i = 0; i < 10; ++i) line->service();
  EXPECT_EQ(line->available(), 0u);
  uint8_t byte;
  EXPECT_EQ(line->receive(&byte, 1), 0u);
  std::vector<pollfd> fds;
  line->addFds(fds);
  for (const pollfd& p : fds) EXPECT_FALSE(p.events & POLLIN) << "waiting for it would spin";
  line->setRequestToSend(true);
  EXPECT_EQ(receiveBytes(*line, pasted), text);
}

// Up to the flood bound, what a caller sends ahead of the door all comes, in
// order, through an input that never grows past its own bound.
TEST_P(HostLineSocket, FloodDoesNotGrowTheInputBeyondItsBound) {
  constexpr size_t flood = StreamLine::floodBound - bound;
  std::string sent(flood, '\0');
  for (size_t i = 0; i < flood; ++i) sent[i] = patternByte(i);
  int fd = caller.get();
  BackgroundWriter writer(fd, [&] { writeAll(fd, sent); });

  ASSERT_TRUE(serviceUntil(*line, [&] { return line->available() == bound; }));
  for (int i = 0; i < 10; ++i) line->service();
  EXPECT_EQ(line->available(), bound) << "nothing is read while the input is full";
  std::vector<pollfd> fds;
  line->addFds(fds);
  for (const pollfd& p : fds) EXPECT_FALSE(p.events & POLLIN) << "waiting for it would spin";

  std::string received;
  size_t largest = 0;
  serviceUntil(*line, [&] {
    largest = std::max(largest, line->available());
    uint8_t chunk[100];  // a door that reads slower than the caller sends
    size_t n = line->receive(chunk, sizeof chunk);
    received.append(chunk, chunk + n);
    return received.size() >= flood;
  });
  EXPECT_LE(largest, bound);
  EXPECT_TRUE(received == sent) << received.size() << " bytes came, not in order";
}

INSTANTIATE_TEST_SUITE_P(Kinds, HostLineSocket,
                         testing::Values(SocketKind::raw, SocketKind::telnet),
                         [](const auto& paramInfo) { return kindName(paramInfo.param); });

// On a socket as the host hands it over, with the system's own buffer
// sizes, local or TCP: the kernel keeps only a little of what a caller who
// does not read has not taken, so that the caller's Ctrl-S or Ctrl-K holds
// the door's output back soon, as on a modem line.
struct HandedOverCase {
  const char* name;
  SocketKind kind;
  bool tcp;
};

class HostLineSocketAsHandedOver : public testing::TestWithParam<HandedOverCase> {};

TEST_P(HostLineSocketAsHandedOver, CallerWhoDoesNotReadHoldsTheDoorBackSoon) {
  constexpr size_t mostHeld = 64 * 1024;
  constexpr int callerBuffer = 4096;
  const HandedOverCase& c = GetParam();
  pc_test::SocketPair pair = c.tcp ? pc_test::makeTcpPair(callerBuffer) : pc_test::makeSocketPair();
  ASSERT_TRUE(pair.line && pair.caller);
  setNonBlocking(pair.caller.get());
  std::unique_ptr<StreamLine> line = openSocketLine(c.kind, pair.line.release());
  readNow(pair.caller.get());
  size_t taken = sendUntilHeldBack(*line, 'x');
  EXPECT_FALSE(line->clearToSend());
  EXPECT_LE(taken, mostHeld);
  EXPECT_EQ(drainCaller(pair.caller.get(), *line, taken), std::string(taken, 'x'));
}

INSTANTIATE_TEST_SUITE_P(Kinds, HostLineSocketAsHandedOver,
                         testing::Values(HandedOverCase{"Raw", SocketKind::raw, false},
                                         HandedOverCase{"Telnet", SocketKind::telnet, false},
                                         HandedOverCase{"RawTcp", SocketKind::raw, true},
                                         HandedOverCase{"TelnetTcp", SocketKind::telnet, true}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// A caller on TCP who floods the line with keys: what the kernel keeps for
// the door is what the door must work through before it hears the next real
// key, so it is kept small, whatever the system would grow it to. (On a
// local socket the sender's buffer decides, and that is the host's.)
class HostLineTcpFlood : public testing::TestWithParam<SocketKind> {};

TEST_P(HostLineTcpFlood, LeavesLittleWaitingForTheDoor) {
  constexpr int mostWaiting = 64 * 1024;
  constexpr int callerBuffer = 4096;
  pc_test::SocketPair pair = pc_test::makeTcpPair(callerBuffer);
  ASSERT_TRUE(pair.line && pair.caller);
  int doorEnd = pair.line.get();
  setNonBlocking(pair.caller.get());
  std::unique_ptr<StreamLine> line = openSocketLine(GetParam(), pair.line.release());
  line->setRequestToSend(false);  // the door is busy: nothing is read
  std::string keys(4096, 'x');
  for (int quiet = 0; quiet < 20;) {
    ssize_t n = write(pair.caller.get(), keys.data(), keys.size());
    if (n > 0) {
      quiet = 0;
    } else {
      ++quiet;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  int waiting = 0;
  ASSERT_EQ(ioctl(doorEnd, FIONREAD, &waiting), 0);
  EXPECT_GT(waiting, 0);
  EXPECT_LE(waiting, mostWaiting);
}

// A caller far ahead of the door: what the caller's own kernel still holds
// when the flooding stops (megabytes on the loopback) is not worked through
// key by key. Once the door is more than a bounded amount behind, the line
// reads on and keeps only the newest of what waits, so the caller's next key
// comes soon after the flood, and the first of it came whole.
TEST_P(HostLineTcpFlood, CallerFarAheadIsHeardSoonAfterTheFlood) {
  constexpr size_t flood = size_t(8) << 20;
  pc_test::SocketPair pair = pc_test::makeTcpPair(1 << 20);
  ASSERT_TRUE(pair.line && pair.caller);
  int fd = pair.caller.get();
  std::unique_ptr<StreamLine> line = openSocketLine(GetParam(), pair.line.release());
  readNow(fd);
  std::string sent(flood, '\0');
  for (size_t i = 0; i < flood; ++i) sent[i] = patternByte(i);
  std::atomic<bool> flooded{false};
  BackgroundWriter writer(fd, [&] {
    writeAll(fd, sent);
    flooded = true;
    writeAll(fd, "1");
  });

  std::string received;
  size_t atFloodEnd = 0;
  bool heard = serviceUntil(*line, [&] {
    if (!flooded) atFloodEnd = received.size();
    uint8_t chunk[100];  // a door that reads slower than the caller sends
    size_t n = line->receive(chunk, sizeof chunk);
    received.append(chunk, chunk + n);
    return !received.empty() && received.back() == '1';
  });
  ASSERT_TRUE(heard) << received.size() << " bytes came";
  EXPECT_LE(received.size() - atFloodEnd, StreamLine::floodBound + 2 * bound)
      << "worked through after the flood ended";
  constexpr size_t whole = StreamLine::floodBound - bound;
  ASSERT_GE(received.size(), whole);
  EXPECT_TRUE(received.compare(0, whole, sent, 0, whole) == 0)
      << "what came first came whole and in order";
}

INSTANTIATE_TEST_SUITE_P(Kinds, HostLineTcpFlood,
                         testing::Values(SocketKind::raw, SocketKind::telnet),
                         [](const auto& paramInfo) { return kindName(paramInfo.param); });

TEST(HostLineSocketFlags, ComeBackAtTheEndAndTheDescriptorIsClosed) {
  pc_test::SocketPair pair = pc_test::makeSocketPair();
  UniqueFd sameFile(dup(pair.line.get()));  // shares the file status flags
  int fd = pair.line.get();
  {
    StreamLine line({pair.line.release(), fd, true});
    EXPECT_TRUE(fcntl(sameFile.get(), F_GETFL) & O_NONBLOCK);
  }
  EXPECT_FALSE(fcntl(sameFile.get(), F_GETFL) & O_NONBLOCK) << "left blocking as handed over";
  EXPECT_EQ(fcntl(fd, F_GETFD), -1) << "the line closed its descriptor";
}

// ---- Raw socket ----

TEST(HostLineRaw, EveryByteValueGoesThroughUnchanged) {
  pc_test::SocketPair pair = pc_test::makeSocketPair();
  setNonBlocking(pair.caller.get());
  int fd = pair.line.release();
  StreamLine line({fd, fd, true});
  EXPECT_EQ(readNow(pair.caller.get()), "") << "nothing is said at open";
  std::string bytes = allByteValues() + "\r\n\r" + std::string(1, '\0');
  writeAll(pair.caller.get(), bytes);
  EXPECT_EQ(receiveBytes(line, bytes.size()), bytes);
  EXPECT_EQ(sendText(line, bytes), bytes.size());
  EXPECT_EQ(drainCaller(pair.caller.get(), line, bytes.size()), bytes);
}

}  // namespace
}  // namespace pc::host
