// The sysop's keys: curses key codes and escape sequences decoded into BIOS
// key codes, and typed text into code page 437 inputs.
#include "pc/host/key_decoder.h"

#include <gtest/gtest.h>

#include <vector>

#include "pc/host/typed_text.h"

#define NCURSES_NOMACROS
#include <curses.h>

namespace pc::host {
namespace {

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
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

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
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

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
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
}  // namespace pc::host
