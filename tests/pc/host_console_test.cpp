// The sysop's terminal: keys decoded into BIOS key codes, code page 437 into
// glyphs, attributes into colour pairs, and a real program drawing on a
// pseudo-terminal read back through libvterm.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "pc/host/cp437.h"
#include "pc/host/host_machine.h"
#include "pc/host/key_decoder.h"
#include "pc/host/text_colours.h"
#include "pc/host/typed_text.h"
#include "tests/support/pty_session.h"

#define NCURSES_NOMACROS
#include <curses.h>

namespace pc::host {
namespace {

// ---- Keys ----

struct KeyCase {
  const char* name;
  int input;
  uint16_t key;
};

void PrintTo(const KeyCase& c, std::ostream* os) {
  *os << c.name;
}

class CursesKeyDecoding : public testing::TestWithParam<KeyCase> {};

TEST_P(CursesKeyDecoding, GivesTheBiosKey) {
  EXPECT_EQ(decodeCursesKey(GetParam().input), GetParam().key) << std::hex << GetParam().key;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, CursesKeyDecoding,
    testing::Values(KeyCase{"F1", KEY_F(1), 0x3B00}, KeyCase{"F2", KEY_F(2), 0x3C00},
                    KeyCase{"F3", KEY_F(3), 0x3D00}, KeyCase{"F4", KEY_F(4), 0x3E00},
                    KeyCase{"F5", KEY_F(5), 0x3F00}, KeyCase{"F6", KEY_F(6), 0x4000},
                    KeyCase{"F7", KEY_F(7), 0x4100}, KeyCase{"F8", KEY_F(8), 0x4200},
                    KeyCase{"F9", KEY_F(9), 0x4300}, KeyCase{"F10", KEY_F(10), 0x4400},
                    KeyCase{"F11", KEY_F(11), 0x8500}, KeyCase{"F12", KEY_F(12), 0x8600},
                    KeyCase{"Up", KEY_UP, 0x4800}, KeyCase{"Down", KEY_DOWN, 0x5000},
                    KeyCase{"Left", KEY_LEFT, 0x4B00}, KeyCase{"Right", KEY_RIGHT, 0x4D00},
                    KeyCase{"Home", KEY_HOME, 0x4700}, KeyCase{"End", KEY_END, 0x4F00},
                    KeyCase{"PgUp", KEY_PPAGE, 0x4900}, KeyCase{"PgDn", KEY_NPAGE, 0x5100},
                    KeyCase{"Ins", KEY_IC, 0x5200}, KeyCase{"Del", KEY_DC, 0x5300},
                    KeyCase{"KeypadHome", KEY_A1, 0x4700}, KeyCase{"KeypadPgDn", KEY_C3, 0x5100},
                    KeyCase{"ShiftTab", KEY_BTAB, 0x0F00}, KeyCase{"Return", '\r', 0x1C0D},
                    KeyCase{"LineFeed", '\n', 0x1C0D}, KeyCase{"KeypadEnter", KEY_ENTER, 0x1C0D},
                    KeyCase{"KeyBackspace", KEY_BACKSPACE, 0x0E08},
                    KeyCase{"Delete127", 0x7F, 0x0E08}, KeyCase{"CtrlH", '\b', 0x0E08},
                    KeyCase{"Esc", 0x1B, 0x011B}, KeyCase{"Tab", '\t', 0x0F09},
                    KeyCase{"LowerA", 'a', 0x1E61}, KeyCase{"UpperA", 'A', 0x1E41},
                    KeyCase{"Digit", '1', 0x0231}, KeyCase{"Space", ' ', 0x3920},
                    KeyCase{"CtrlA", 0x01, 0x1E01}, KeyCase{"AccentedLetter", 0x82, 0x0082},
                    KeyCase{"MetaH", metaBit | 'h', 0x2300},
                    KeyCase{"MetaDigit", metaBit | '1', 0x0231}, KeyCase{"CtrlCIsNoKey", 0x03, 0},
                    KeyCase{"MouseIsNoKey", KEY_MOUSE, 0}, KeyCase{"ResizeIsNoKey", KEY_RESIZE, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct SequenceCase {
  const char* afterEsc;
  uint16_t key;
};

void PrintTo(const SequenceCase& c, std::ostream* os) {
  *os << "ESC " << c.afterEsc;
}

class EscapeSequenceDecoding : public testing::TestWithParam<SequenceCase> {};

TEST_P(EscapeSequenceDecoding, GivesTheBiosKey) {
  EXPECT_EQ(decodeEscapeSequence(GetParam().afterEsc), GetParam().key)
      << "ESC " << GetParam().afterEsc;
}

INSTANTIATE_TEST_SUITE_P(Sequences, EscapeSequenceDecoding,
                         testing::Values(SequenceCase{"[A", 0x4800}, SequenceCase{"[B", 0x5000},
                                         SequenceCase{"[C", 0x4D00}, SequenceCase{"[D", 0x4B00},
                                         SequenceCase{"OA", 0x4800}, SequenceCase{"OH", 0x4700},
                                         SequenceCase{"OF", 0x4F00}, SequenceCase{"OP", 0x3B00},
                                         SequenceCase{"OS", 0x3E00}, SequenceCase{"[11~", 0x3B00},
                                         SequenceCase{"[15~", 0x3F00}, SequenceCase{"[17~", 0x4000},
                                         SequenceCase{"[21~", 0x4400}, SequenceCase{"[2~", 0x5200},
                                         SequenceCase{"[3~", 0x5300}, SequenceCase{"[5~", 0x4900},
                                         SequenceCase{"[6~", 0x5100}, SequenceCase{"[[A", 0x3B00},
                                         SequenceCase{"[[E", 0x3F00}, SequenceCase{"[1;5A", 0x4800},
                                         SequenceCase{"[1;2P", 0x3B00},
                                         SequenceCase{"[15;5~", 0x3F00}, SequenceCase{"[Z", 0x0F00},
                                         SequenceCase{"[99~", 0}, SequenceCase{"Ox", 0},
                                         SequenceCase{"", 0}));

struct BurstCase {
  const char* name;
  std::vector<int> inputs;
  std::vector<uint16_t> keys;
  bool ctrlBreak;
};

void PrintTo(const BurstCase& c, std::ostream* os) {
  *os << c.name;
}

class InputBurstDecoding : public testing::TestWithParam<BurstCase> {};

TEST_P(InputBurstDecoding, GivesKeysAndBreak) {
  ConsoleInput input = decodeCursesInput(GetParam().inputs);
  EXPECT_EQ(input.keys, GetParam().keys);
  EXPECT_EQ(input.ctrlBreak, GetParam().ctrlBreak);
}

INSTANTIATE_TEST_SUITE_P(
    Bursts, InputBurstDecoding,
    testing::Values(BurstCase{"AltH", {0x1B, 'h'}, {0x2300}, false},
                    BurstCase{"AltN", {0x1B, 'n'}, {0x3100}, false},
                    BurstCase{"AltX", {0x1B, 'x'}, {0x2D00}, false},
                    BurstCase{"AltShiftX", {0x1B, 'X'}, {0x2D00}, false},
                    BurstCase{"LoneEsc", {0x1B}, {0x011B}, false},
                    BurstCase{"TwoEscs", {0x1B, 0x1B}, {0x011B, 0x011B}, false},
                    BurstCase{"EscDigit", {0x1B, '1'}, {0x011B, 0x0231}, false},
                    BurstCase{"EscBracketAlone", {0x1B, '['}, {0x011B, 0x1A5B}, false},
                    BurstCase{"CursorUp", {0x1B, '[', 'A'}, {0x4800}, false},
                    BurstCase{"F1ByThree", {0x1B, 'O', 'P'}, {0x3B00}, false},
                    BurstCase{"F5ByTilde", {0x1B, '[', '1', '5', '~'}, {0x3F00}, false},
                    BurstCase{"CtrlUp", {0x1B, '[', '1', ';', '5', 'A'}, {0x4800}, false},
                    BurstCase{
                        "UnknownSequenceDropped", {0x1B, '[', '9', '9', '~', 'a'}, {0x1E61}, false},
                    BurstCase{"AltOThenLetter", {0x1B, 'O', 'k'}, {0x1800, 0x256B}, false},
                    BurstCase{"CtrlCIsBreak", {0x03}, {}, true},
                    BurstCase{"BreakAmongKeys", {'a', 0x03, 'b'}, {0x1E61, 0x3062}, true},
                    BurstCase{"EnterByCr", {'\r'}, {0x1C0D}, false},
                    BurstCase{"KeyThenAlt", {KEY_F(1), 0x1B, 'q'}, {0x3B00, 0x1000}, false},
                    BurstCase{"Nothing", {}, {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct TypedCase {
  const char* name;
  TypedCharset charset;
  std::vector<uint8_t> bytes;
  std::vector<int> inputs;
};

void PrintTo(const TypedCase& c, std::ostream* os) {
  *os << c.name;
}

class TypedBytes : public testing::TestWithParam<TypedCase> {};

TEST_P(TypedBytes, BecomeCodePageInputs) {
  TypedText typed(GetParam().charset);
  std::vector<int> inputs;
  for (uint8_t byte : GetParam().bytes) {
    if (int input = typed.take(byte); input >= 0) inputs.push_back(input);
  }
  EXPECT_EQ(inputs, GetParam().inputs);
}

constexpr TypedCharset utf8 = TypedCharset::utf8, ascii = TypedCharset::ascii;

INSTANTIATE_TEST_SUITE_P(
    Charsets, TypedBytes,
    testing::Values(TypedCase{"Ascii", utf8, {'a', 'Z', 0x1B}, {'a', 'Z', 0x1B}},
                    TypedCase{"TwoByteLetter", utf8, {0xC3, 0xA9}, {0x82}},
                    TypedCase{"ThreeByteLine", utf8, {0xE2, 0x94, 0x80}, {0xC4}},
                    TypedCase{"NotInTheCodePage", utf8, {0xE4, 0xB8, 0xAD, 'a'}, {'a'}},
                    TypedCase{"FourBytes", utf8, {0xF0, 0x9F, 0x98, 0x80, 'a'}, {'a'}},
                    TypedCase{"MalformedByteSkipped", utf8, {0xFF, 'a'}, {'a'}},
                    TypedCase{"StrayContinuation", utf8, {0xA9, 'a'}, {'a'}},
                    TypedCase{"CutShortByAscii", utf8, {0xC3, 'a', 0xA9}, {'a'}},
                    TypedCase{"CutShortByALead", utf8, {0xC3, 0xC3, 0xA9}, {0x82}},
                    TypedCase{"OverlongLead", utf8, {0xC0, 0x80, 'b'}, {'b'}},
                    TypedCase{"MetaLetter", ascii, {0xE8, 'a'}, {metaBit | 'h', 'a'}},
                    TypedCase{"MetaDigit", ascii, {0xB1}, {metaBit | '1'}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Code page 437 ----

struct GlyphCase {
  uint8_t byte;
  char32_t glyph;
  char ascii;
};

void PrintTo(const GlyphCase& c, std::ostream* os) {
  *os << "byte " << std::hex << int(c.byte);
}

class Cp437Glyphs : public testing::TestWithParam<GlyphCase> {};

TEST_P(Cp437Glyphs, MapsToUnicodeAndAscii) {
  EXPECT_EQ(uint32_t(cp437ToUnicode(GetParam().byte)), uint32_t(GetParam().glyph));
  EXPECT_EQ(cp437ToAscii(GetParam().byte), GetParam().ascii);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, Cp437Glyphs,
    testing::Values(GlyphCase{0xC4, U'\u2500', '-'}, GlyphCase{0xB3, U'\u2502', '|'},
                    GlyphCase{0xDB, U'\u2588', '#'}, GlyphCase{0xAE, U'\u00AB', '<'},
                    GlyphCase{0xCD, U'\u2550', '-'}, GlyphCase{0xBA, U'\u2551', '|'},
                    GlyphCase{0xC9, U'\u2554', '+'}, GlyphCase{0xC5, U'\u253C', '+'},
                    GlyphCase{0xB0, U'\u2591', '#'}, GlyphCase{0xB2, U'\u2593', '#'},
                    GlyphCase{0xDC, U'\u2584', '#'}, GlyphCase{0xDF, U'\u2580', '#'},
                    GlyphCase{0x82, U'\u00E9', 'e'}, GlyphCase{0x99, U'\u00D6', 'O'},
                    GlyphCase{0xA4, U'\u00F1', 'n'}, GlyphCase{0xE1, U'\u00DF', 'B'},
                    GlyphCase{0x01, U'\u263A', 'o'}, GlyphCase{0x03, U'\u2665', '*'},
                    GlyphCase{0x1A, U'\u2192', '>'}, GlyphCase{0x1F, U'\u25BC', 'v'},
                    GlyphCase{0x7F, U'\u2302', '^'}, GlyphCase{0x00, U' ', ' '},
                    GlyphCase{0x20, U' ', ' '}, GlyphCase{0x41, U'A', 'A'},
                    GlyphCase{0xFE, U'\u25A0', '#'}, GlyphCase{0xFF, U'\u00A0', ' '}));

TEST(Cp437, EveryByteButTheNulHasAGlyphOfItsOwn) {
  std::set<char32_t> seen;
  for (int b = 1; b < 256; ++b) {
    EXPECT_TRUE(seen.insert(cp437ToUnicode(uint8_t(b))).second) << "byte " << std::hex << b;
  }
}

TEST(Cp437, TypedCharactersMapBackToTheirBytes) {
  for (int b = 0; b < 0x80; ++b) EXPECT_EQ(cp437FromUnicode(char32_t(b)), uint8_t(b));
  for (int b = 0x80; b < 0x100; ++b) {
    EXPECT_EQ(cp437FromUnicode(cp437ToUnicode(uint8_t(b))), uint8_t(b)) << std::hex << b;
  }
  EXPECT_EQ(cp437FromUnicode(U'\u4E00'), std::nullopt);
  EXPECT_EQ(cp437FromUnicode(U'\u20AC'), std::nullopt);  // the euro came later
}

// ---- Colours ----

TEST(TextColours, PcColoursInCursesOrder) {
  const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(cursesColour(pc), expected[pc]) << pc;
}

struct SchemeCase {
  bool hasColours;
  int colours, pairs;
  int foregrounds;
  bool pairZero;
};

void PrintTo(const SchemeCase& c, std::ostream* os) {
  *os << c.colours << " colours, " << c.pairs << " pairs";
}

class ColourSchemes : public testing::TestWithParam<SchemeCase> {};

TEST_P(ColourSchemes, FitTheTerminal) {
  const SchemeCase& c = GetParam();
  ColourScheme scheme = chooseColourScheme(c.hasColours, c.colours, c.pairs);
  EXPECT_EQ(scheme.foregrounds, c.foregrounds);
  EXPECT_EQ(scheme.greyOnBlackIsPairZero, c.pairZero);
  if (c.hasColours) {
    EXPECT_LT(highestPair(scheme), c.pairs);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, ColourSchemes,
    testing::Values(SchemeCase{true, 256, 65536, 16, false}, SchemeCase{true, 16, 256, 16, false},
                    SchemeCase{true, 16, 64, 8, true}, SchemeCase{true, 8, 64, 8, true},
                    SchemeCase{true, 8, 256, 8, false}, SchemeCase{false, 0, 0, 0, false}));

// Every attribute gets a pair that holds its colours, bright shown as a
// colour of its own or as bold, and blink from bit 7.
struct NamedScheme {
  const char* name;
  ColourScheme scheme;
};

void PrintTo(const NamedScheme& s, std::ostream* os) {
  *os << s.name;
}

class AttributeStyles : public testing::TestWithParam<NamedScheme> {};

TEST_P(AttributeStyles, EveryAttributeShowsItsColours) {
  const ColourScheme& scheme = GetParam().scheme;
  for (int attr = 0; attr < 256; ++attr) {
    SCOPED_TRACE(testing::Message() << "attribute " << std::hex << attr);
    CellStyle style = cellStyle(scheme, uint8_t(attr));
    int foreground = attr & 0x0F, background = (attr >> 4) & 7;
    bool brightAsColour = scheme.foregrounds == 16;
    EXPECT_EQ(style.blink, (attr & 0x80) != 0);
    EXPECT_EQ(style.bold, !brightAsColour && (foreground & 8) != 0);
    EXPECT_FALSE(style.reverse);
    int shownForeground = brightAsColour ? foreground : foreground & 7;
    if (style.pair == 0) {
      EXPECT_TRUE(scheme.greyOnBlackIsPairZero);
      EXPECT_EQ(shownForeground, 7);
      EXPECT_EQ(background, 0);
      continue;
    }
    EXPECT_LE(style.pair, highestPair(scheme));
    PairColours colours = pairColours(scheme, style.pair);
    EXPECT_EQ(colours.foreground, cursesColour(shownForeground));
    EXPECT_EQ(colours.background, cursesColour(background));
  }
}

INSTANTIATE_TEST_SUITE_P(Schemes, AttributeStyles,
                         testing::Values(NamedScheme{"BrightColours", {.foregrounds = 16}},
                                         NamedScheme{"BrightAsBold", {.foregrounds = 8}},
                                         NamedScheme{
                                             "PairZeroGreyOnBlack",
                                             {.foregrounds = 8, .greyOnBlackIsPairZero = true}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TextColours, DifferentColoursNeverShareAPair) {
  for (ColourScheme scheme : {ColourScheme{.foregrounds = 16}, ColourScheme{.foregrounds = 8},
                              ColourScheme{.foregrounds = 8, .greyOnBlackIsPairZero = true}}) {
    std::set<int> pairs;
    for (int attr = 0; attr < 0x80; ++attr) {
      if (scheme.foregrounds == 8 && (attr & 0x08)) continue;  // bright is bold there
      pairs.insert(cellStyle(scheme, uint8_t(attr)).pair);
    }
    EXPECT_EQ(pairs.size(), size_t(scheme.foregrounds * 8));
  }
}

TEST(TextColours, WithoutColourBackgroundsAreReversed) {
  ColourScheme mono{.foregrounds = 0};
  EXPECT_EQ(cellStyle(mono, 0x70), (CellStyle{.reverse = true}));
  EXPECT_EQ(cellStyle(mono, 0x0F), (CellStyle{.bold = true}));
  EXPECT_EQ(cellStyle(mono, 0x07), CellStyle{});
  EXPECT_EQ(cellStyle(mono, 0xF0), (CellStyle{.blink = true, .reverse = true}));
}

// ---- Choosing the console ----

struct ChoiceCase {
  const char* setting;  // QVX_CONSOLE, nullptr for unset
  bool stdinTty, stdoutTty;
  ConsoleChoice choice;
};

void PrintTo(const ChoiceCase& c, std::ostream* os) {
  *os << "QVX_CONSOLE=" << (c.setting ? c.setting : "(unset)") << (c.stdinTty ? " stdin" : "")
      << (c.stdoutTty ? " stdout" : "");
}

class ConsoleChoices : public testing::TestWithParam<ChoiceCase> {};

TEST_P(ConsoleChoices, FollowTheSettingAndTheStreams) {
  const ChoiceCase& c = GetParam();
  std::map<std::string, std::string> environment = {{"HOME", "/root"}};
  if (c.setting) environment["QVX_CONSOLE"] = c.setting;
  EXPECT_EQ(chooseConsole(environment, c.stdinTty, c.stdoutTty), c.choice);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, ConsoleChoices,
    testing::Values(ChoiceCase{nullptr, true, true, ConsoleChoice::standardStreams},
                    ChoiceCase{nullptr, false, true, ConsoleChoice::headless},
                    ChoiceCase{nullptr, true, false, ConsoleChoice::headless},
                    ChoiceCase{nullptr, false, false, ConsoleChoice::headless},
                    ChoiceCase{"none", true, true, ConsoleChoice::headless},
                    ChoiceCase{"tty", false, false, ConsoleChoice::controllingTerminal},
                    ChoiceCase{"tty", true, true, ConsoleChoice::controllingTerminal},
                    ChoiceCase{"", true, true, ConsoleChoice::standardStreams}));

TEST(HostEnvironment, EntriesSplitAtTheFirstEquals) {
  std::vector<std::string> texts = {"A=1", "B=x=y", "NOEQUALS", "C="};
  std::vector<char*> entries;
  for (std::string& t : texts) entries.push_back(t.data());
  entries.push_back(nullptr);
  std::map<std::string, std::string> expected = {{"A", "1"}, {"B", "x=y"}, {"C", ""}};
  EXPECT_EQ(environmentOf(entries.data()), expected);
}

// ---- A program on a pseudo-terminal ----

using qvxtest::PtyOptions;
using qvxtest::PtySession;
using qvxtest::ScreenCell;

std::unique_ptr<PtySession> startDemo(PtyOptions options = {}) {
  options.program = QVX_HOST_CONSOLE_DEMO;
  options.environment.emplace("QVX_CONSOLE", "");  // unset unless the test sets it
  return PtySession::start(options);
}

bool modesRestored(const PtySession& session) {
  std::optional<termios> modes = session.terminalModes();
  return modes && (modes->c_lflag & ECHO) && (modes->c_lflag & ICANON);
}

struct CellCase {
  int row, column;
  const char* text;
  int foreground, background;
  bool bold, blink;
};

struct TerminalCase {
  const char* term;
  std::vector<CellCase> cells;
};

void PrintTo(const TerminalCase& c, std::ostream* os) {
  *os << c.term;
}

class TerminalDrawing : public testing::TestWithParam<TerminalCase> {};

TEST_P(TerminalDrawing, ShowsGlyphsAndColoursOfTheCells) {
  PtyOptions options;
  options.term = GetParam().term;
  auto session = startDemo(options);
  ASSERT_TRUE(session);
  ASSERT_TRUE(session->waitForText("READY")) << session->screenText();
  session->settle();
  for (const CellCase& c : GetParam().cells) {
    SCOPED_TRACE(testing::Message() << "row " << c.row << " column " << c.column);
    ScreenCell cell = session->cell(c.row, c.column);
    EXPECT_EQ(cell.text, c.text);
    EXPECT_EQ(cell.foreground, c.foreground);
    EXPECT_EQ(cell.background, c.background);
    EXPECT_EQ(cell.bold, c.bold);
    EXPECT_EQ(cell.blink, c.blink);
  }
  EXPECT_EQ(session->cursorRow(), 3);
  EXPECT_EQ(session->cursorColumn(), 7);
}

// 1Eh yellow on blue, 07h grey on black, 4Fh white on red, F0h blinking black
// on grey, 70h black on grey, 02h green on black. With 256 colours bright is
// a colour of its own (11 yellow, 15 white); with 8 it is bold.
INSTANTIATE_TEST_SUITE_P(Terms, TerminalDrawing,
                         testing::Values(TerminalCase{"xterm-256color",
                                                      {{0, 0, "─", 11, 4, false, false},
                                                       {0, 1, "│", 7, 0, false, false},
                                                       {0, 2, "█", 15, 1, false, false},
                                                       {0, 3, "N", 0, 7, false, true},
                                                       {0, 4, "☺", 0, 7, false, false},
                                                       {0, 5, "é", 2, 0, false, false},
                                                       {2, 0, "R", 7, 0, false, false},
                                                       {24, 0, "=", 0, 7, false, false},
                                                       {24, 79, "Z", 0, 7, false, false}}},
                                         TerminalCase{"xterm",
                                                      {{0, 0, "─", 3, 4, true, false},
                                                       {0, 1, "│", 7, 0, false, false},
                                                       {0, 2, "█", 7, 1, true, false},
                                                       {0, 3, "N", 0, 7, false, true},
                                                       {0, 5, "é", 2, 0, false, false},
                                                       {24, 79, "Z", 0, 7, false, false}}}),
                         [](const auto& info) {
                           std::string name = info.param.term;
                           std::erase(name, '-');
                           return name;
                         });

TEST(TerminalConsole, WithoutUtf8ShowsTheAsciiFallbacks) {
  PtyOptions options;
  options.environment = {{"LC_ALL", "C"}, {"LANG", "C"}};
  auto session = startDemo(options);
  ASSERT_TRUE(session);
  ASSERT_TRUE(session->waitForText("READY"));
  session->settle();
  EXPECT_EQ(session->rowText(0), "-|#Noe");
  EXPECT_EQ(session->cell(0, 0).foreground, 11);
}

struct TypedKey {
  const char* bytes;
  const char* code;
};

TEST(TerminalConsole, TypedKeysArriveAsBiosKeys) {
  const TypedKey keys[] = {
      {"\033OP", "3B00"},   {"\033OQ", "3C00"},  {"\033[15~", "3F00"}, {"\033[21~", "4400"},
      {"\033OA", "4800"},   {"\033OB", "5000"},  {"\033OD", "4B00"},   {"\033OC", "4D00"},
      {"\033[A", "4800"},   {"\033OH", "4700"},  {"\033OF", "4F00"},   {"\033[5~", "4900"},
      {"\033[6~", "5100"},  {"\033[2~", "5200"}, {"\033[3~", "5300"},  {"\033h", "2300"},
      {"\033n", "3100"},    {"\033x", "2D00"},   {"\r", "1C0D"},       {"\n", "1C0D"},
      {"\x7f", "0E08"},     {"\b", "0E08"},      {"a", "1E61"},        {"\033", "011B"},
      {"\xc3\xa9", "0082"}, {"Z", "2C5A"},
  };
  auto session = startDemo();
  ASSERT_TRUE(session);
  ASSERT_TRUE(session->waitForText("READY"));
  int count = 0;
  for (const TypedKey& key : keys) {
    std::string shown = "KEY " + std::to_string(++count) + " " + key.code;
    SCOPED_TRACE(shown);
    ASSERT_TRUE(session->send(key.bytes));
    ASSERT_TRUE(session->waitForText(shown)) << session->rowText(5);
  }
}

TEST(TerminalConsole, MalformedInputHoldsUpNoKeys) {
  auto session = startDemo();
  ASSERT_TRUE(session);
  ASSERT_TRUE(session->waitForText("READY"));
  ASSERT_TRUE(
      session->send("\xff\xc3"
                    "a"));
  EXPECT_TRUE(session->waitForText("KEY 1 1E61"));
  ASSERT_TRUE(session->send("\033OP"));
  EXPECT_TRUE(session->waitForText("KEY 2 3B00"));
}

TEST(TerminalConsole, MetaKeySetsTheEighthBitInAnAsciiLocale) {
  PtyOptions options;
  options.environment = {{"LC_ALL", "C"}, {"LANG", "C"}};
  auto session = startDemo(options);
  ASSERT_TRUE(session);
  ASSERT_TRUE(session->waitForText("READY"));
  ASSERT_TRUE(session->send("\xe8"));  // meta and h
  EXPECT_TRUE(session->waitForText("KEY 1 2300"));
  ASSERT_TRUE(session->send("\033x"));
  EXPECT_TRUE(session->waitForText("KEY 2 2D00"));
}

TEST(TerminalConsole, BellRingsTheTerminal) {
  auto session = startDemo();
  ASSERT_TRUE(session);
  ASSERT_TRUE(session->waitForText("READY"));
  EXPECT_EQ(session->bells(), 0);
  ASSERT_TRUE(session->send("b"));
  ASSERT_TRUE(session->waitForText("KEY 1 3062"));
  EXPECT_EQ(session->bells(), 1);
}

TEST(TerminalConsole, ShellGetsACookedTerminalAndTheScreenComesBack) {
  auto session = startDemo();
  ASSERT_TRUE(session);
  ASSERT_TRUE(session->waitForText("READY"));
  ASSERT_TRUE(session->send("s"));
  ASSERT_TRUE(session->waitForText("SHELL"));
  EXPECT_TRUE(modesRestored(*session));
  ASSERT_TRUE(session->send("exit\r"));
  EXPECT_TRUE(session->waitForTextGone("SHELL"));
  EXPECT_TRUE(session->waitForText("KEY 1 1F73"));
  EXPECT_EQ(session->cell(0, 0).text, "─");
  EXPECT_EQ(session->cell(24, 79).text, "Z");
  EXPECT_FALSE(modesRestored(*session)) << "raw again after the shell";
  ASSERT_TRUE(session->send("\033OP"));
  EXPECT_TRUE(session->waitForText("KEY 2 3B00"));
}

TEST(TerminalConsole, CtrlCAndSigintAreCtrlBreak) {
  auto session = startDemo();
  ASSERT_TRUE(session);
  ASSERT_TRUE(session->waitForText("READY"));
  ASSERT_TRUE(session->send("\x03"));
  EXPECT_TRUE(session->waitForText("BREAK 1"));
  session->signal(SIGINT);
  EXPECT_TRUE(session->waitForText("BREAK 2"));
  EXPECT_FALSE(session->screenText().find("KEY") != std::string::npos) << "Ctrl-C is no key";
}

TEST(TerminalConsole, TerminalIsRestoredWhenTheMachineEnds) {
  auto session = startDemo();
  ASSERT_TRUE(session);
  ASSERT_TRUE(session->waitForText("READY"));
  EXPECT_FALSE(modesRestored(*session)) << "the console runs the terminal raw";
  ASSERT_TRUE(session->send("q"));
  EXPECT_EQ(session->waitForExit(), 0);
  EXPECT_TRUE(session->waitForText("done"));
  EXPECT_TRUE(modesRestored(*session));
}

class HostSignals : public testing::TestWithParam<int> {};

TEST_P(HostSignals, HangupAndTerminateEndTheProgramCleanly) {
  auto session = startDemo();
  ASSERT_TRUE(session);
  ASSERT_TRUE(session->waitForText("READY"));
  session->signal(GetParam());
  EXPECT_EQ(session->waitForExit(), 0);
  EXPECT_TRUE(session->waitForText("done"));
  EXPECT_TRUE(modesRestored(*session));
}

INSTANTIATE_TEST_SUITE_P(Signals, HostSignals, testing::Values(SIGHUP, SIGTERM));

struct CrashCase {
  const char* death;  // the demo's argument
  const char* term;
  int status;     // as the session reports it
  int cursorRow;  // where the terminal's cursor is left; -1 the bottom row
};

void PrintTo(const CrashCase& c, std::ostream* os) {
  *os << c.death << " on " << c.term;
}

class TerminalCrash : public testing::TestWithParam<CrashCase> {};

// The crash handler gives the terminal back: cooked modes again, and the
// cursor at the first column of the bottom row, or, leaving the alternate
// screen, back where it was before the program took the terminal.
TEST_P(TerminalCrash, StillRestoresTheTerminal) {
  const CrashCase& c = GetParam();
  PtyOptions options;
  options.args = {c.death};
  options.term = c.term;
  // A sanitizer's own SIGSEGV handler would write its report on the terminal
  // and end the program its own way: the guard chains to the default here.
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  options.environment["ASAN_OPTIONS"] = std::string(sanitizer ? sanitizer : "") + ":handle_segv=0";
  auto session = startDemo(options);
  ASSERT_TRUE(session);
  EXPECT_TRUE(session->waitForText("READY"));
  EXPECT_EQ(session->waitForExit(), c.status);
  session->settle();
  EXPECT_TRUE(modesRestored(*session));
  EXPECT_EQ(session->cursorRow(), c.cursorRow < 0 ? session->rows() - 1 : c.cursorRow);
  EXPECT_EQ(session->cursorColumn(), 0);
}

INSTANTIATE_TEST_SUITE_P(Deaths, TerminalCrash,
                         testing::Values(CrashCase{"abort", "xterm-256color", 128 + SIGABRT, 0},
                                         CrashCase{"segv", "xterm-256color", 128 + SIGSEGV, 0},
                                         CrashCase{"abort", "vt100", 128 + SIGABRT, -1},
                                         CrashCase{"segv", "vt100", 128 + SIGSEGV, -1}));

TEST(TerminalConsole, SmallTerminalShowsTheTopLeftAndRepaintsWhenItGrows) {
  PtyOptions options;
  options.rows = 10;
  options.columns = 40;
  auto session = startDemo(options);
  ASSERT_TRUE(session);
  ASSERT_TRUE(session->waitForText("READY"));
  EXPECT_EQ(session->cell(0, 0).text, "─");
  ASSERT_TRUE(session->send("\033OP"));
  EXPECT_TRUE(session->waitForText("KEY 1 3B00"));
  session->resize(25, 80);
  EXPECT_TRUE(session->waitForText("Z"));
  EXPECT_EQ(session->cell(24, 79).text, "Z");
  EXPECT_EQ(session->cell(24, 0).background, 7);
  EXPECT_EQ(session->cell(0, 0).text, "─");
}

struct HeadlessCase {
  const char* name;
  const char* setting;
  bool redirectStdout;
  bool headless;
};

void PrintTo(const HeadlessCase& c, std::ostream* os) {
  *os << c.name;
}

class ConsoleSettings : public testing::TestWithParam<HeadlessCase> {};

TEST_P(ConsoleSettings, DecideWhetherTheScreenIsDrawn) {
  const HeadlessCase& c = GetParam();
  PtyOptions options;
  options.program = "/bin/sh";
  options.args = {"-c",
                  c.redirectStdout ? "\"$0\" >/dev/null; echo finished" : "\"$0\"; echo finished",
                  QVX_HOST_CONSOLE_DEMO};
  options.environment = {{"QVX_CONSOLE", c.setting}};
  auto session = PtySession::start(options);
  ASSERT_TRUE(session);
  if (c.headless) {
    EXPECT_TRUE(session->waitForText("headless"));
    EXPECT_TRUE(session->waitForText("finished"));
    EXPECT_EQ(session->screenText().find("READY"), std::string::npos);
  } else {
    EXPECT_TRUE(session->waitForText("READY"));
    ASSERT_TRUE(session->send("q"));
    EXPECT_TRUE(session->waitForText("finished"));
  }
  EXPECT_EQ(session->waitForExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Settings, ConsoleSettings,
                         testing::Values(HeadlessCase{"None", "none", false, true},
                                         HeadlessCase{"StdoutNotATerminal", "", true, true},
                                         HeadlessCase{"TtyDespiteRedirect", "tty", true, false},
                                         HeadlessCase{"Default", "", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pc::host
