// The Linux lines behind the serial ports, each against a real far end: a
// socket pair for the caller on a socket (raw or telnet), pipes and a
// pseudo-terminal for the standard streams, a pseudo-terminal for a serial
// device, and a TCP client for the listening line.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>

#include <atomic>
#include <thread>

#include "pc/host/caller_wait.h"
#include "pc/host/listen_line.h"
#include "pc/host/stdio_line.h"
#include "pc/host/stream_line.h"
#include "pc/host/telnet_line.h"
#include "pc/host/tty_line.h"
#include "tests/pc/host_line_peer.h"

namespace pc::host {
namespace {

using pc_test::drainCaller;
using pc_test::readBytes;
using pc_test::readNow;
using pc_test::receiveBytes;
using pc_test::sendText;
using pc_test::sendUntilHeldBack;
using pc_test::serviceUntil;
using pc_test::setNonBlocking;
using pc_test::writeAll;

constexpr size_t bound = StreamLine::bufferBound;

// A case of a table by its name, in gtest's messages.
template <class Case>
requires requires(const Case& c) {
  c.name;
}
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

// Telnet bytes (RFC 854) for writing expectations out.
#define TN_IAC "\xFF"
#define TN_WILL "\xFB"
#define TN_WONT "\xFC"
#define TN_DO "\xFD"
#define TN_DONT "\xFE"
#define TN_SB "\xFA"
#define TN_SE "\xF0"
#define TN_NOP "\xF1"
#define TN_BINARY "\x00"
#define TN_ECHO "\x01"
#define TN_SGA "\x03"
#define TN_TTYPE "\x18"
#define TN_NAWS "\x1F"
#define TN_COMPRESS2 "\x56"

std::string allByteValues() {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += char(i);
  return bytes;
}

// A byte pattern that is plain data to telnet too: no IAC, no CR.
char patternByte(size_t i) {
  return char('a' + i % 26);
}

// SIGPIPE ignored for the length of a test, as the real process has it.
class IgnoreSigpipe {
 public:
  IgnoreSigpipe() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previous_);
  }
  ~IgnoreSigpipe() { sigaction(SIGPIPE, &previous_, nullptr); }

 private:
  struct sigaction previous_ {};
};

// ---- A caller on a socket, raw or telnet: what both share ----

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
  EXPECT_EQ(line->room(), bound);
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
  EXPECT_EQ(line->room(), bound);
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
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::thread writer([&] { writeAll(fd, sent); });
  // However the test ends, the writer stops: a shut socket fails its write.
  struct JoinAtEnd {
    std::thread& writer;
    int fd;
    ~JoinAtEnd() {
      shutdown(fd, SHUT_RDWR);
      writer.join();
    }
  } joinAtEnd{writer, fd};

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
  std::thread writer([&] {
    writeAll(fd, sent);
    flooded = true;
    writeAll(fd, "1");
  });
  struct JoinAtEnd {
    std::thread& writer;
    int fd;
    ~JoinAtEnd() {
      shutdown(fd, SHUT_RDWR);
      writer.join();
    }
  } joinAtEnd{writer, fd};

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

// ---- Telnet ----

class HostLineTelnet : public testing::Test {
 protected:
  void SetUp() override {
    pc_test::SocketPair pair = pc_test::makeSocketPair();
    int small = 4096;
    setsockopt(pair.line.get(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    caller = std::move(pair.caller);
    setNonBlocking(caller.get());
    int fd = pair.line.release();
    line = std::make_unique<TelnetLine>(StreamEnds{fd, fd, true});
  }

  UniqueFd caller;
  std::unique_ptr<TelnetLine> line;
};

const std::string opening(TN_IAC TN_WILL TN_ECHO TN_IAC TN_WILL TN_SGA TN_IAC TN_DO TN_SGA TN_IAC
                              TN_WILL TN_BINARY TN_IAC TN_DO TN_BINARY,
                          15);

TEST_F(HostLineTelnet, OffersEchoAndSuppressGoAheadAndAsksForBinaryAtOpen) {
  EXPECT_EQ(readNow(caller.get()), opening);
}

TEST_F(HostLineTelnet, ByteIacIsDoubledOnOutput) {
  readNow(caller.get());
  EXPECT_EQ(sendText(*line,
                     "a\xFF"
                     "b\xFF\xFF"),
            5u);
  EXPECT_EQ(drainCaller(caller.get(), *line, 8), "a" TN_IAC TN_IAC "b" TN_IAC TN_IAC TN_IAC TN_IAC);
}

// On a pipe the test has filled, everything the line is given stays in its
// output: the opening negotiation first, then as many bytes 255 as fit it
// doubled.
TEST(HostLineTelnetRoom, EscapedBytesCountAgainstTheRoom) {
  int in[2], out[2];
  ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(out, O_CLOEXEC | O_NONBLOCK), 0);
  UniqueFd inWrite(in[1]), outRead(out[0]);
  while (write(out[1], "f", 1) == 1) {
  }
  TelnetLine line({in[0], out[1], true});
  size_t room = bound - opening.size();
  ASSERT_EQ(line.room(), room);
  std::string iacs(room, '\xFF');
  EXPECT_EQ(sendText(line, iacs), room / 2);
  EXPECT_EQ(line.room(), room % 2);
  EXPECT_EQ(sendText(line, "\xFF"), 0u) << "two bytes do not fit in one";
  EXPECT_EQ(sendText(line, "a"), room % 2);
}

TEST_F(HostLineTelnet, EveryByte255GoesOutAsIacIacUnderPressure) {
  readNow(caller.get());
  size_t taken = sendUntilHeldBack(*line, 0xFF);
  EXPECT_FALSE(line->clearToSend());
  std::string tookBySocket = readNow(caller.get());
  std::string heldByLine = drainCaller(caller.get(), *line, 2 * taken - tookBySocket.size());
  EXPECT_LE(heldByLine.size(), bound) << "escaped, beyond what the socket took";
  EXPECT_EQ(tookBySocket + heldByLine, std::string(2 * taken, '\xFF'))
      << "every byte 255 went out, and as IAC IAC";
}

struct TelnetInputCase {
  const char* name;
  std::vector<std::string> chunks;  // as the caller's reads arrive, one service each
  std::string doorHears;
};

class HostLineTelnetInput : public HostLineTelnet,
                            public testing::WithParamInterface<TelnetInputCase> {};

TEST_P(HostLineTelnetInput, ReachesTheDoorAsData) {
  std::string heard;
  for (const std::string& chunk : GetParam().chunks) {
    writeAll(caller.get(), chunk);
    line->service();
    uint8_t bytes[256];
    size_t n = line->receive(bytes, sizeof bytes);
    heard.append(bytes, bytes + n);
  }
  EXPECT_EQ(heard, GetParam().doorHears);
}

std::string bytes(const char* text, size_t n) {
  return std::string(text, n);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostLineTelnetInput,
    testing::Values(
        TelnetInputCase{"PlainText", {"abc"}, "abc"},
        TelnetInputCase{"CrLfIsCr", {"yes\r\n"}, "yes\r"},
        TelnetInputCase{"CrNulIsCr", {bytes("no\r\0", 4)}, "no\r"},
        TelnetInputCase{"CrAloneStays", {"a\rb"}, "a\rb"},
        TelnetInputCase{"LfAloneStays", {"a\nb"}, "a\nb"},
        TelnetInputCase{"TwoEntersInARow", {"\r\n\r\n"}, "\r\r"},
        TelnetInputCase{"CrCrLf", {"\r\r\n"}, "\r\r"},
        TelnetInputCase{"CrLfSplitAcrossReads", {"x\r", "\ny"}, "x\ry"},
        TelnetInputCase{"CrNulSplitAcrossReads", {"x\r", bytes("\0y", 2)}, "x\ry"},
        TelnetInputCase{"NulAfterOtherBytesStays", {bytes("a\0b", 3)}, bytes("a\0b", 3)},
        TelnetInputCase{"IacIacIsByte255",
                        {"a" TN_IAC TN_IAC "b"},
                        "a\xFF"
                        "b"},
        TelnetInputCase{"CommandIsStripped", {"a" TN_IAC TN_NOP "b"}, "ab"},
        TelnetInputCase{
            "NegotiationIsStripped", {"a" TN_IAC TN_DO TN_TTYPE TN_IAC TN_WILL TN_NAWS "b"}, "ab"},
        TelnetInputCase{"SubnegotiationIsStripped",
                        {"a" TN_IAC TN_SB TN_NAWS + bytes("\0\x50\0\x18", 4) + TN_IAC TN_SE "b"},
                        "ab"},
        TelnetInputCase{"CommandSplitAcrossReads", {"a" TN_IAC, TN_DO TN_TTYPE "b"}, "ab"},
        TelnetInputCase{"SubnegotiationSplitAcrossReads",
                        {"a" TN_IAC, TN_SB, TN_TTYPE "xy" TN_IAC, TN_IAC "z" TN_IAC, TN_SE "b"},
                        "ab"},
        TelnetInputCase{
            "SubnegotiationOfOption255", {"a" TN_IAC TN_SB TN_IAC "x" TN_IAC TN_SE "b"}, "ab"},
        TelnetInputCase{"CommandInsideASubnegotiationEndsIt",
                        {"a" TN_IAC TN_SB TN_TTYPE "xy" TN_IAC TN_NOP "b"},
                        "ab"},
        // The door takes no compressed input: the caller's bytes stay as they are.
        TelnetInputCase{"CompressionStartIsNotTaken",
                        {"a" TN_IAC TN_SB TN_COMPRESS2 TN_IAC TN_SE "hello"},
                        "ahello"}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// A subnegotiation of any length is the caller's terminal talking to the
// telnet side, never keys: past libtelnet's own buffer (16 KB) too, and an
// escaped byte 255 inside it (IAC IAC, even before an SE byte) does not end it.
struct LongSubnegotiationCase {
  const char* name;
  size_t length;       // payload bytes, before escaping
  size_t escapeEvery;  // every n-th payload byte is 255, sent as IAC IAC, and an
                       // SE byte follows it; 0 for none
};

class HostLineTelnetLongSubnegotiation
    : public HostLineTelnet,
      public testing::WithParamInterface<LongSubnegotiationCase> {};

std::string subnegotiationPayload(const LongSubnegotiationCase& c) {
  std::string payload;
  for (size_t i = 0; i < c.length; ++i) {
    if (c.escapeEvery != 0 && (i + 1) % c.escapeEvery == 0) {
      payload += TN_IAC TN_IAC;
    } else if (c.escapeEvery != 0 && i > 0 && i % c.escapeEvery == 0) {
      payload += TN_SE;
    } else {
      payload += patternByte(i);
    }
  }
  return payload;
}

TEST_P(HostLineTelnetLongSubnegotiation, NeverReachesTheDoor) {
  readNow(caller.get());
  const std::string sent = "a" TN_IAC TN_SB TN_TTYPE + subnegotiationPayload(GetParam()) +
                           TN_IAC TN_SE "ok" TN_IAC TN_DO TN_TTYPE;
  int fd = caller.get();
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::thread writer([&] { writeAll(fd, sent); });
  struct JoinAtEnd {
    std::thread& writer;
    int fd;
    ~JoinAtEnd() {
      shutdown(fd, SHUT_RDWR);
      writer.join();
    }
  } joinAtEnd{writer, fd};

  std::string heard;
  EXPECT_TRUE(serviceUntil(*line, [&] {
    uint8_t chunk[256];
    size_t n;
    while ((n = line->receive(chunk, sizeof chunk)) > 0) heard.append(chunk, chunk + n);
    return heard.size() >= 3 && heard.compare(heard.size() - 2, 2, "ok") == 0;
  }));
  EXPECT_EQ(heard.size(), 3u);
  EXPECT_EQ(heard, "aok");
  EXPECT_TRUE(line->carrier());
  std::string answer;
  EXPECT_TRUE(serviceUntil(*line, [&] {
    answer += readNow(fd);
    return answer.size() >= 3;
  }));
  EXPECT_EQ(answer, TN_IAC TN_WONT TN_TTYPE) << "the telnet side reads commands again";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostLineTelnetLongSubnegotiation,
    testing::Values(LongSubnegotiationCase{"HundredThousandBytes", 100'000, 0},
                    LongSubnegotiationCase{"EscapedBytesThroughout", 100'000, 7},
                    LongSubnegotiationCase{"OneByteOverTheBuffer", 16'385, 0},
                    LongSubnegotiationCase{"EscapedByteFillsTheBuffer", 16'385, 16'384},
                    LongSubnegotiationCase{"EscapedByteJustOverTheBuffer", 16'386, 16'385},
                    LongSubnegotiationCase{"JustFitsTheBuffer", 16'384, 0}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

struct TelnetAnswerCase {
  const char* name;
  std::string callerSends;
  std::string lineAnswers;
};

class HostLineTelnetAnswers : public HostLineTelnet,
                              public testing::WithParamInterface<TelnetAnswerCase> {};

TEST_P(HostLineTelnetAnswers, FollowTheOptionsTheDoorWants) {
  readNow(caller.get());
  writeAll(caller.get(), GetParam().callerSends);
  line->service();
  EXPECT_EQ(readNow(caller.get()), GetParam().lineAnswers);
  EXPECT_EQ(line->available(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostLineTelnetAnswers,
    testing::Values(TelnetAnswerCase{"AgreeingToEchoNeedsNoAnswer", TN_IAC TN_DO TN_ECHO, ""},
                    TelnetAnswerCase{"AgreeingToBinaryNeedsNoAnswer",
                                     bytes(TN_IAC TN_DO TN_BINARY TN_IAC TN_WILL TN_BINARY, 6), ""},
                    TelnetAnswerCase{"UnknownOptionIsRefused", TN_IAC TN_DO TN_TTYPE,
                                     TN_IAC TN_WONT TN_TTYPE},
                    TelnetAnswerCase{"CallerOfferingAnOptionIsRefused", TN_IAC TN_WILL TN_NAWS,
                                     TN_IAC TN_DONT TN_NAWS},
                    TelnetAnswerCase{"CallerWillingToEchoIsTurnedDown", TN_IAC TN_WILL TN_ECHO,
                                     TN_IAC TN_DONT TN_ECHO}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// ---- Standard streams ----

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

// ---- Serial device (a pseudo-terminal stands in) ----

class HostLineTty : public testing::Test {
 protected:
  void SetUp() override {
    int m = -1, t = -1;
    ASSERT_EQ(openpty(&m, &t, nullptr, nullptr, nullptr), 0);
    master.reset(m);
    terminal.reset(t);
    path = ttyname(t);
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
  std::string in = "a\r\n\x03\x11\x13\x7F\xFF";
  writeAll(master.get(), in);
  EXPECT_EQ(receiveBytes(*line, in.size()), in);
  EXPECT_EQ(sendText(*line, "x\ny\r"), 4u);
  EXPECT_EQ(drainCaller(master.get(), *line, 4), "x\ny\r") << "no output processing";
}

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
  set.c_cflag = (set.c_cflag & ~tcflag_t(CSIZE)) | CS7 | PARENB | CSTOPB;
  tcsetattr(terminal.get(), TCSANOW, &set);
  termios before;
  tcgetattr(terminal.get(), &before);
  constexpr tcflag_t format = CSIZE | PARENB | PARODD | CSTOPB;
  {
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
  master.reset();
  EXPECT_TRUE(serviceUntil(*line, [&] { return !line->carrier(); }));
}

struct TtyOpenFailure {
  const char* name;
  const char* path;
  const char* error;
};

class HostLineTtyOpen : public testing::TestWithParam<TtyOpenFailure> {};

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

// ---- Listening for a caller ----

// A TCP client connected to "HOST:PORT" (IPv4), or nothing.
UniqueFd connectTo(const std::string& address) {
  size_t colon = address.rfind(':');
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(uint16_t(std::stoi(address.substr(colon + 1))));
  inet_pton(AF_INET, address.substr(0, colon).c_str(), &to.sin_addr);
  UniqueFd fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (connect(fd.get(), reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) return UniqueFd();
  return fd;
}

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
  EXPECT_EQ(sendText(*line, "nobody"), 6u) << "goes nowhere";
}

TEST(HostLineListen, AcceptsOneTelnetCaller) {
  std::unique_ptr<ListenLine> line = listenOnAnyPort();
  ASSERT_TRUE(line);
  UniqueFd caller = connectTo(line->address());
  ASSERT_TRUE(caller);
  ASSERT_TRUE(serviceUntil(*line, [&] { return line->carrier(); }));
  EXPECT_FALSE(line->waiting());
  EXPECT_EQ(readBytes(caller.get(), opening.size()), opening);
  setNonBlocking(caller.get());
  writeAll(caller.get(), "hi\r\n");
  EXPECT_EQ(receiveBytes(*line, 3), "hi\r");
  EXPECT_EQ(sendText(*line, "\xFF"), 1u);
  EXPECT_EQ(drainCaller(caller.get(), *line, 2), TN_IAC TN_IAC);

  caller.reset();
  EXPECT_TRUE(serviceUntil(*line, [&] { return !line->carrier(); }));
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
  EXPECT_FALSE(line->carrier());
  EXPECT_EQ(readBytes(caller.get(), opening.size() + 1), opening) << "then the end";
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
  EXPECT_FALSE(ListenLine::open("127.0.0.1", port, error));
  EXPECT_EQ(error, "cannot bind: Address already in use");
  EXPECT_FALSE(ListenLine::open("192.0.2.1", 2323, error)) << "not an address of this host";
  EXPECT_EQ(error, "cannot bind: Cannot assign requested address");
}

TEST(HostLineListen, WaitForCallersReturnsWithTheCallerOnTheLine) {
  std::array<std::unique_ptr<Line>, 4> lines;
  lines[2] = listenOnAnyPort();
  ASSERT_TRUE(lines[2]);
  std::string address = static_cast<ListenLine&>(*lines[2]).address();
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
