// The telnet line (RFC 854, 856, 858) against the test's end of a socket
// pair: its negotiation, commands and line ends.
#include "pc/host/telnet_line.h"

#include <gtest/gtest.h>

#include <thread>

#include "pc/host/stream_line.h"
#include "tests/pc/host_line_cases.h"
#include "tests/pc/host_line_peer.h"

namespace pc::host {
namespace {

using pc_test::BackgroundWriter;
using pc_test::drainCaller;
using pc_test::outputBound;
using pc_test::patternByte;
using pc_test::PrintTo;
using pc_test::readNow;
using pc_test::sendText;
using pc_test::sendUntilHeldBack;
using pc_test::serviceUntil;
using pc_test::setNonBlocking;
using pc_test::telnetOpening;
using pc_test::writeAll;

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

TEST_F(HostLineTelnet, OffersEchoAndSuppressGoAheadAndAsksForBinaryAtOpen) {
  EXPECT_EQ(readNow(caller.get()), telnetOpening);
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
  size_t room = outputBound - telnetOpening.size();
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
  EXPECT_LE(heldByLine.size(), outputBound) << "escaped, beyond what the socket took";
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
  BackgroundWriter writer(fd, [&] { writeAll(fd, sent); });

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

}  // namespace
}  // namespace pc::host
