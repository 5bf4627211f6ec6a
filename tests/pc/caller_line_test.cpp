// The caller's line around a scripted line: the door's bytes as the caller's
// terminal gets them, the caller's as the door gets them, however sends and
// reads cut them, the room counted in the door's bytes, and the question that
// finds out the terminal's character set, on a simulated clock.
#include "pc/host/caller_line.h"

#include <gtest/gtest.h>

#include <map>

#include "pc/host/telnet_line.h"
#include "pc/scripted_line.h"
#include "tests/pc/host_line_peer.h"

namespace pc::host {
namespace {

using std::chrono::milliseconds;

// A case of a table by its name, in gtest's messages.
template <class Case>
requires requires(const Case& c) {
  c.name;
}
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

const uint8_t* bytesOf(std::string_view text) {
  return reinterpret_cast<const uint8_t*>(text.data());
}

// Takes everything the door could read now.
std::string readAll(Line& line) {
  std::string text;
  uint8_t byte;
  while (line.available() > 0 && line.receive(&byte, 1) == 1) text += char(byte);
  return text;
}

// A clock that moves only while the line waits, and a caller who answers
// at set times.
class SimulatedWait final : public AnswerWait {
 public:
  SimulatedWait(ScriptedLine& line, std::multimap<milliseconds, std::string> answers)
      : line_(line), answers_(std::move(answers)) {}
  milliseconds now() override { return now_; }
  void wait(Line&, milliseconds timeout) override {
    milliseconds until = now_ + timeout;
    if (!answers_.empty()) until = std::min(until, answers_.begin()->first);
    now_ = until;
    while (!answers_.empty() && answers_.begin()->first <= now_) {
      line_.callerSends(answers_.begin()->second);
      answers_.erase(answers_.begin());
    }
  }
  milliseconds elapsed() const { return now_; }

 private:
  ScriptedLine& line_;
  std::multimap<milliseconds, std::string> answers_;
  milliseconds now_{0};
};

struct Fixture {
  explicit Fixture(CallerCharset charset, std::multimap<milliseconds, std::string> answers = {}) {
    auto scripted = std::make_unique<ScriptedLine>();
    far = scripted.get();
    auto simulated = std::make_unique<SimulatedWait>(*far, std::move(answers));
    clock = simulated.get();
    line = std::make_unique<CallerLine>(std::move(scripted), charset, std::move(simulated));
  }
  ScriptedLine* far;
  SimulatedWait* clock;
  std::unique_ptr<CallerLine> line;
};

// ---- The door's bytes ----

struct OutputCase {
  const char* name;
  CallerCharset charset;
  std::vector<std::string> sends;  // as the door's sends cut them
  std::string wire;
};

class CallerLineOutput : public testing::TestWithParam<OutputCase> {};

TEST_P(CallerLineOutput, ReachesTheCallerInItsCharacterSetWithTheCursorHomedAfterAClear) {
  Fixture f(GetParam().charset);
  for (const std::string& piece : GetParam().sends) {
    EXPECT_EQ(f.line->send(bytesOf(piece), piece.size()), piece.size());
  }
  EXPECT_EQ(f.far->sent(), GetParam().wire);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CallerLineOutput,
    testing::Values(
        OutputCase{"cp437HighBytesAsTheyAre",
                   CallerCharset::cp437,
                   {"\xC9\xCD\xBB \xB1\xFF"},
                   "\xC9\xCD\xBB \xB1\xFF"},
        OutputCase{"utf8FramesAndBars",
                   CallerCharset::utf8,
                   {"\xC9\xCD\xBB\xDA\xC4\xBF\xB1\xDB"},
                   "╔═╗┌─┐▒█"},
        OutputCase{
            "utf8AccentsAndTheLastByte", CallerCharset::utf8, {"\x82\xAE\xAF\xFF"}, "é«»\xC2\xA0"},
        OutputCase{"utf8ControlsAndColoursPass",
                   CallerCharset::utf8,
                   {"\x1B[1;31;40mQ\r\n\x07\x0C"},
                   "\x1B[1;31;40mQ\r\n\x07\x0C"},
        OutputCase{"clearHomesTheCursor", CallerCharset::cp437, {"A\x1B[2JB"}, "A\x1B[2J\x1B[HB"},
        OutputCase{
            "clearCutAcrossSends", CallerCharset::utf8, {"\x1B", "[2", "J\xCD"}, "\x1B[2J\x1B[H═"},
        OutputCase{
            "clearAfterAStrayEscape", CallerCharset::cp437, {"\x1B\x1B[2J"}, "\x1B\x1B[2J\x1B[H"},
        OutputCase{"otherClearsAndCursorMovesAlone",
                   CallerCharset::cp437,
                   {"\x1B[J\x1B[1J\x1B[2K\x1B[22J\x1B[2;5H"},
                   "\x1B[J\x1B[1J\x1B[2K\x1B[22J\x1B[2;5H"}));

TEST(CallerLineRoom, IsCountedInDoorBytesAndNeverSplitsACharacter) {
  Fixture f(CallerCharset::utf8);
  f.far->limitRoom(8);
  EXPECT_EQ(f.line->room(), 2u) << "room for two of the longest forms";
  const std::string frame = "\xC4\xC4\xC4\xC4";  // ─ is three bytes in UTF-8
  EXPECT_EQ(f.line->send(bytesOf(frame), frame.size()), 2u);
  EXPECT_EQ(f.far->sent(), "──") << "the third would not fit whole";
  f.far->allowMore(3);
  EXPECT_EQ(f.line->send(bytesOf(frame), frame.size()), 1u);
  EXPECT_EQ(f.far->sent(), "───");
}

TEST(CallerLineRoom, TheCursorHomeWaitsWithTheClearThatBringsIt) {
  Fixture f(CallerCharset::cp437);
  f.far->limitRoom(5);
  const std::string clear = "\x1B[2J";
  EXPECT_EQ(f.line->send(bytesOf(clear), clear.size()), 3u);
  f.far->allowMore(5);
  EXPECT_EQ(f.line->send(bytesOf(clear) + 3, 1), 1u);
  EXPECT_EQ(f.far->sent(), "\x1B[2J\x1B[H");
}

// Around telnet, the door's bytes are counted as they go on the wire: byte
// 255 doubled in code page 437, its UTF-8 form (no 255 in it) as it is.
TEST(CallerLineRoom, AroundTelnetNoByteIsLostWhileTheOutputFills) {
  struct Case {
    CallerCharset charset;
    std::string wire;  // of one door byte 255
  };
  for (const Case& c :
       {Case{CallerCharset::cp437, "\xFF\xFF"}, Case{CallerCharset::utf8, "\xC2\xA0"}}) {
    pc_test::SocketPair pair = pc_test::makeSocketPair();
    pc_test::setNonBlocking(pair.caller.get());
    int fd = pair.line.release();  // the line's
    CallerLine line(std::make_unique<TelnetLine>(StreamEnds{fd, fd, true}), c.charset);
    pc_test::readNow(pair.caller.get());  // the negotiation
    constexpr size_t total = 100000;      // far more than the socket holds
    const std::string door(7, '\xFF');    // so that the room runs out mid-send
    std::string wire;
    for (size_t sent = 0; sent < total;) {
      size_t n = line.send(bytesOf(door), std::min(door.size(), total - sent));
      sent += n;
      if (n == 0) {
        line.service();
        wire += pc_test::readNow(pair.caller.get());
      }
    }
    line.service();
    wire += pc_test::readBytes(pair.caller.get(), total * 2 - wire.size());
    std::string expected;
    for (size_t i = 0; i < total; ++i) expected += c.wire;
    EXPECT_TRUE(wire == expected) << wire.size() << " bytes on the wire";
  }
}

// ---- The caller's bytes ----

struct InputCase {
  const char* name;
  CallerCharset charset;
  std::vector<std::string> reads;  // as the line's reads cut them
  std::string door;
};

class CallerLineInput : public testing::TestWithParam<InputCase> {};

TEST_P(CallerLineInput, ReachesTheDoorAsCodePage437) {
  Fixture f(GetParam().charset);
  std::string door;
  for (const std::string& piece : GetParam().reads) {
    f.far->callerSends(piece);
    f.line->service();
    door += readAll(*f.line);
  }
  EXPECT_EQ(door, GetParam().door);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CallerLineInput,
    testing::Values(
        InputCase{"cp437AsItCame", CallerCharset::cp437, {"a\x82\xC3\xA9"}, "a\x82\xC3\xA9"},
        InputCase{"utf8Letters", CallerCharset::utf8, {"éÄ½"}, "\x82\x8E\xAB"},
        InputCase{"utf8CutAcrossReads",
                  CallerCharset::utf8,
                  {"x\xC3", "\xA9", "\xE2\x94", "\x80y"},
                  "x\x82\xC4y"},
        InputCase{"utf8WithoutAGlyphDropped", CallerCharset::utf8, {"a€b😀c"}, "abc"},
        InputCase{"utf8MalformedDropped", CallerCharset::utf8, {"a\xA9\xC3z\xFF"}, "az"},
        InputCase{"utf8ControlsAndKeysPass",
                  CallerCharset::utf8,
                  {"\r\x1B[A\x08\x7F"},
                  "\r\x1B[A\x08\x7F"}));

TEST(CallerLineInput, NothingWhileRtsIsLow) {
  Fixture f(CallerCharset::utf8);
  f.far->holdWhileRtsLow(true);
  f.far->callerSends("é");
  f.line->setRequestToSend(false);
  f.line->service();
  EXPECT_EQ(f.line->available(), 0u);
  f.line->setRequestToSend(true);
  EXPECT_EQ(readAll(*f.line), "\x82");
}

// ---- Asking the terminal ----

const std::string question = "\r\xC3\xA9\x1B[6n\r\x1B[K";

struct ProbeCase {
  const char* name;
  std::multimap<milliseconds, std::string> answers;
  CallerCharset chosen;
  milliseconds waited;
  std::string keys;  // what the door then reads
};

class CallerLineProbe : public testing::TestWithParam<ProbeCase> {};

TEST_P(CallerLineProbe, ChoosesFromWhereTheCursorStands) {
  Fixture f(CallerCharset::probe, GetParam().answers);
  f.line->service();
  EXPECT_EQ(f.line->charset(), GetParam().chosen);
  EXPECT_EQ(f.clock->elapsed(), GetParam().waited);
  EXPECT_EQ(f.far->sent(), question);
  EXPECT_EQ(readAll(*f.line), GetParam().keys);
  const std::string bar = "\xB1";
  f.line->send(bytesOf(bar), 1);
  EXPECT_EQ(f.far->sent(), question + (GetParam().chosen == CallerCharset::utf8 ? "▒" : bar));
}

INSTANTIATE_TEST_SUITE_P(
    Table, CallerLineProbe,
    testing::Values(ProbeCase{"utf8Terminal",
                              {{milliseconds{40}, "\x1B[1;2R"}},
                              CallerCharset::utf8,
                              milliseconds{40},
                              ""},
                    ProbeCase{"cp437Terminal",
                              {{milliseconds{40}, "\x1B[1;3R"}},
                              CallerCharset::cp437,
                              milliseconds{40},
                              ""},
                    ProbeCase{"answerOnALowerRow",
                              {{milliseconds{5}, "\x1B[12;2R"}},
                              CallerCharset::utf8,
                              milliseconds{5},
                              ""},
                    ProbeCase{"noAnswer", {}, CallerCharset::cp437, milliseconds{1500}, ""},
                    ProbeCase{"answerTooLate",
                              {{milliseconds{1600}, "\x1B[1;2R"}},
                              CallerCharset::cp437,
                              milliseconds{1500},
                              ""},
                    ProbeCase{"answerCutAndKeysAround",
                              {{milliseconds{10}, "y\x1B[1"}, {milliseconds{30}, ";2Ré"}},
                              CallerCharset::utf8,
                              milliseconds{30},
                              "y\x82"},
                    ProbeCase{
                        "keysThatOnlyLookLikeAnAnswer",
                        {{milliseconds{10}, "\x1B[A\x1B[5;R"}, {milliseconds{20}, "\x1B[1;3R"}},
                        CallerCharset::cp437,
                        milliseconds{20},
                        "\x1B[A\x1B[5;R"}));

TEST(CallerLineProbe, ALateAnswerNeverReachesTheDoor) {
  Fixture f(CallerCharset::probe);
  f.line->service();
  ASSERT_EQ(f.line->charset(), CallerCharset::cp437);
  f.far->callerSends("a\x1B[1;2Rb");
  f.line->service();
  EXPECT_EQ(readAll(*f.line), "ab");
  f.far->callerSends("\x1B[1;2R");
  f.line->service();
  EXPECT_EQ(readAll(*f.line), "\x1B[1;2R") << "only one answer is taken out";
}

TEST(CallerLineProbe, WaitsForTheCaller) {
  Fixture f(CallerCharset::probe, {{milliseconds{3}, "\x1B[1;2R"}});
  f.far->setCarrier(false);
  f.line->service();
  EXPECT_EQ(f.line->charset(), CallerCharset::probe);
  EXPECT_EQ(f.far->sent(), "");
  f.far->setCarrier(true);
  f.line->service();
  EXPECT_EQ(f.line->charset(), CallerCharset::utf8);
  EXPECT_EQ(f.far->sent(), question);
}

}  // namespace
}  // namespace pc::host
