// The caller's line around a scripted line: the door's bytes as the caller's
// terminal gets them, the caller's as the door gets them, however sends and
// reads cut them, the room counted in the door's bytes, and the question that
// finds out the terminal's character set, on a simulated clock.
#include "pc/host/caller_line.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "pc/host/telnet_line.h"
#include "pc/scripted_line.h"
#include "pc/uart_registers.h"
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
        OutputCase{"cp437ClearCutAcrossSends",
                   CallerCharset::cp437,
                   {"A\x1B[", "2", "J\xFF"},
                   "A\x1B[2J\x1B[H\xFF"},
        OutputCase{"textAroundClearsAndColours",
                   CallerCharset::cp437,
                   {"abc\x1B[2Jdef\xFF\x1B[0mgh\x1B[2J"},
                   "abc\x1B[2J\x1B[Hdef\xFF\x1B[0mgh\x1B[2J\x1B[H"},
        OutputCase{"utf8TextAroundAClear",
                   CallerCharset::utf8,
                   {"ab\xCD\xCD"
                    "c\x1B[2J\xB1"
                    "d"},
                   "ab══c\x1B[2J\x1B[H▒d"},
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

// Where the room runs out, the door's bytes stop whole: a byte 255 counts
// twice in code page 437 (telnet doubles it), a glyph in UTF-8 counts its
// form, and the cursor home counts with the clear it follows.
struct RoomEndCase {
  const char* name;
  CallerCharset charset;
  long room;  // on the line, in the caller's bytes
  std::string door;
  size_t taken;
  std::string wire;
};

class CallerLineRoomEnd : public testing::TestWithParam<RoomEndCase> {};

TEST_P(CallerLineRoomEnd, StopsBeforeTheFirstByteThatDoesNotFit) {
  const RoomEndCase& c = GetParam();
  Fixture f(c.charset);
  f.far->limitRoom(c.room);
  EXPECT_EQ(f.line->send(bytesOf(c.door), c.door.size()), c.taken);
  EXPECT_EQ(f.far->sent(), c.wire);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CallerLineRoomEnd,
    testing::Values(
        RoomEndCase{"iacFitsInTheLastTwo", CallerCharset::cp437, 5, "abc\xFF\xFF", 4, "abc\xFF"},
        RoomEndCase{"iacDoesNotFitInTheLastOne", CallerCharset::cp437, 4,
                    "abc\xFF"
                    "d",
                    3, "abc"},
        RoomEndCase{"plainFillsTheRoomExactly", CallerCharset::cp437, 3, "abcd", 3, "abc"},
        RoomEndCase{"glyphFitsInTheLastThree", CallerCharset::utf8, 7,
                    "a\xC4\xC4"
                    "b",
                    3, "a──"},
        RoomEndCase{"glyphDoesNotFitInTheLastTwo", CallerCharset::utf8, 6, "a\xC4\xC4", 2, "a─"},
        RoomEndCase{"byte255InUtf8CostsItsForm", CallerCharset::utf8, 4, "ab\xFF\xFF", 3,
                    "ab\xC2\xA0"},
        RoomEndCase{"clearWaitsForRoomForTheHome", CallerCharset::utf8, 6, "x\x1B[2Jy", 4,
                    "x\x1B[2"}));

// What a send of n of the door's bytes from at takes where the line has
// room for space of the caller's, as one byte at a time brings them: how
// many, their form appended to wire, and the model moved past them.
size_t takenOneByOne(CallerOutput& model, const std::string& door, size_t at, size_t n,
                     size_t space, std::string& wire) {
  size_t taken = 0;
  for (; taken < n; ++taken) {
    CallerOutput next = model;
    uint8_t form[CallerOutput::longestForm];
    size_t length = next.put(uint8_t(door[at + taken]), form);
    size_t cost = length + size_t(std::count(form, form + length, 0xFF));
    if (cost > space) break;
    space -= cost;
    wire.append(form, form + length);
    model = next;
  }
  return taken;
}

// Random bytes from an alphabet heavy in clears, 255s and glyphs, with runs
// of plain text.
std::string randomDoorBytes(std::mt19937& random, int count) {
  constexpr std::string_view alphabet = "\x1B\x1B[[22JJab\r\n\xFF\xFF\xB1\xC9\x80\x7F";
  constexpr std::string_view plain = "The quick brown fox jumps over the lazy dog. ";
  std::string door;
  while (int(door.size()) < count) {
    if (random() % 4 == 0) {
      door.append(plain.substr(0, random() % plain.size()));
    } else {
      door.push_back(alphabet[random() % alphabet.size()]);
    }
  }
  return door;
}

// The door's bytes, however sends and the room cut them, come out as one
// byte at a time would bring them: the same bytes taken, the same on the
// wire.
TEST(CallerLineOutputCuts, AgreeWithTheCallersFormOfEachByte) {
  constexpr int rounds = 3000;
  for (CallerCharset charset : {CallerCharset::cp437, CallerCharset::utf8}) {
    std::mt19937 random(7);
    Fixture f(charset);
    CallerOutput model;
    model.setCharset(charset);
    std::string door = randomDoorBytes(random, rounds), wire;
    for (size_t at = 0; at < door.size();) {
      size_t space = random() % 24;
      size_t n = std::min<size_t>(1 + random() % 40, door.size() - at);
      f.far->limitRoom(long(space));
      size_t expected = takenOneByOne(model, door, at, n, space, wire);
      ASSERT_EQ(f.line->send(bytesOf(door) + at, n), expected) << "at " << at;
      ASSERT_EQ(f.far->sent(), wire) << "at " << at;
      at += expected;
    }
  }
}

// Around a stream line the caller's form is made straight in the line's
// output, on telnet with every byte 255 doubled: the same bytes taken as one
// at a time would take where the room runs out as the caller stops reading,
// and the same on the wire.
struct StraightCase {
  const char* name;
  CallerCharset charset;
  bool telnet;
};

class CallerLineStraight : public testing::TestWithParam<StraightCase> {};

// The door's form on a telnet wire.
std::string iacsDoubled(const std::string& form) {
  std::string wire;
  for (char byte : form) {
    wire += byte;
    if (byte == '\xFF') wire += byte;
  }
  return wire;
}

// The line of the case on the socket pair, raw or telnet, with the
// caller's end non-blocking and telnet's negotiation read.
std::unique_ptr<Line> straightLineOn(pc_test::SocketPair& pair, const StraightCase& c) {
  pc_test::setNonBlocking(pair.caller.get());
  int fd = pair.line.release();
  std::unique_ptr<Line> inner;
  if (c.telnet) {
    inner = std::make_unique<TelnetLine>(StreamEnds{fd, fd, true});
  } else {
    inner = std::make_unique<StreamLine>(StreamEnds{fd, fd, true});
  }
  pc_test::readNow(pair.caller.get());
  return inner;
}

TEST_P(CallerLineStraight, CutsAgreeWithTheCallersFormOfEachByte) {
  const StraightCase& c = GetParam();
  constexpr int total = 200000;  // many times what the output and the socket hold
  constexpr size_t longestRead = 3000;
  std::mt19937 random(11);
  pc_test::SocketPair pair = pc_test::makeSocketPair();
  CallerLine line(straightLineOn(pair, c), c.charset);
  CallerOutput model;
  model.setCharset(c.charset);
  std::string door = randomDoorBytes(random, total), form, received;
  for (size_t at = 0; at < door.size();) {
    size_t n = std::min<size_t>(1 + random() % 40, door.size() - at);
    size_t expected = takenOneByOne(model, door, at, n, line.inner().room(), form);
    ASSERT_EQ(line.send(bytesOf(door) + at, n), expected) << "at " << at;
    at += expected;
    if (expected == 0 || random() % 256 == 0) {
      char chunk[longestRead];
      ssize_t got = read(pair.caller.get(), chunk, 1 + random() % longestRead);
      if (got > 0) received.append(chunk, size_t(got));
      line.service();
    }
  }
  std::string wire = c.telnet ? iacsDoubled(form) : form;
  received += pc_test::drainCaller(pair.caller.get(), line, wire.size() - received.size());
  EXPECT_TRUE(received == wire) << received.size() << " of " << wire.size() << " bytes";
}

// A send of no more than the quiet room takes every byte and changes
// nothing the line answers but its room: no write to the host, the modem
// lines and the input as they were. Random bytes, and the worst: every byte
// at its longest form.
TEST_P(CallerLineStraight, TheQuietRoomIsTakenWithNothingElseChanging) {
  const StraightCase& c = GetParam();
  std::mt19937 random(5);
  pc_test::SocketPair pair = pc_test::makeSocketPair();
  CallerLine line(straightLineOn(pair, c), c.charset);
  const std::string worst = c.charset == CallerCharset::utf8 ? "\xB1\x1B[2J" : "\xFF\x1B[2J";
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    size_t quiet = line.quietRoom();
    ASSERT_GT(quiet, 0u);
    std::string door = round % 2 ? randomDoorBytes(random, int(quiet)) : std::string();
    while (door.size() < quiet) door += worst;
    door.resize(quiet);
    uint8_t signals = line.modemSignals();
    size_t input = line.available();
    for (size_t at = 0; at < door.size();) {
      size_t n = std::min<size_t>(1 + random() % 300, door.size() - at);
      size_t taken = line.send(bytesOf(door) + at, n);
      ASSERT_EQ(taken, std::min(n, size_t(256))) << "at " << at << ": all, up to a send's most";
      at += taken;
    }
    EXPECT_EQ(line.modemSignals(), signals);
    EXPECT_EQ(line.available(), input);
    EXPECT_TRUE(line.carrier());
    EXPECT_EQ(pc_test::readNow(pair.caller.get()), "") << "nothing was written";
    line.service();  // now it goes
    EXPECT_FALSE(pc_test::readNow(pair.caller.get()).empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Table, CallerLineStraight,
                         testing::Values(StraightCase{"rawCp437", CallerCharset::cp437, false},
                                         StraightCase{"rawUtf8", CallerCharset::utf8, false},
                                         StraightCase{"telnetCp437", CallerCharset::cp437, true},
                                         StraightCase{"telnetUtf8", CallerCharset::utf8, true}));

// Around a stream line whose caller does not read, the door is held back
// only once the host takes no more: the line is not left too full for the
// longest form of a byte while the host would take what it holds.
TEST(CallerLineRoom, AroundAStreamLineIsHeldBackOnlyByTheHost) {
  pc_test::SocketPair pair = pc_test::makeSocketPair();
  int fd = pair.line.release();
  CallerLine line(std::make_unique<StreamLine>(StreamEnds{fd, fd, true}), CallerCharset::cp437);
  const std::string door(7, 'x');  // so that the room runs out mid-send
  size_t sent = 0;
  while (line.room() > 0) sent += line.send(bytesOf(door), std::min(door.size(), line.room()));
  EXPECT_GT(sent, StreamLine::outputBound);
  line.service();
  EXPECT_EQ(line.room(), 0u) << "the host took more once serviced";
}

// Without room for the longest form of a door byte the door is held back by
// CTS, as by a line whose buffer is full, though the line has a little room.
TEST(CallerLineRoom, CtsFallsWhileThereIsNoRoomForAByte) {
  struct Case {
    long room;
    bool cts;
  };
  for (const Case& c : {Case{3, false}, Case{4, true}, Case{0, false}}) {
    Fixture f(CallerCharset::cp437);
    f.far->limitRoom(c.room);
    EXPECT_EQ(f.line->clearToSend(), c.cts) << c.room;
    EXPECT_EQ(bool(f.line->modemSignals() & msrCts), c.cts) << c.room;
    EXPECT_EQ(f.line->modemSignals() & ~msrCts, f.far->modemSignals() & ~msrCts);
  }
}

// The caller's line counts its changes only around a line that counts.
TEST(CallerLineChanges, AreNotCountedAroundALineThatDoesNotCount) {
  Fixture f(CallerCharset::cp437);
  EXPECT_FALSE(f.line->countsChanges());
  EXPECT_NE(f.line->changes(), f.line->changes()) << "every look is a change";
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
    wire += pc_test::drainCaller(pair.caller.get(), line, total * 2 - wire.size());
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
