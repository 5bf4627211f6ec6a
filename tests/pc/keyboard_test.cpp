// The BIOS key buffer, int 16h, and the key codes of the US layout.
#include "pc/keyboard.h"

#include <gtest/gtest.h>

#include "pc/machine.h"
#include "tests/pc/fakes.h"

namespace {

using pc_test::call;

TEST(KeyCodes, AltLettersGiveTheLetterScanCode) {
  struct Case {
    char letter;
    uint16_t key;
  } cases[] = {{'Q', 0x1000}, {'p', 0x1900}, {'A', 0x1E00}, {'l', 0x2600}, {'Z', 0x2C00},
               {'m', 0x3200}, {'x', 0x2D00}, {'1', 0x0000}, {'@', 0x0000}, {'[', 0x0000}};
  for (const Case& c : cases) EXPECT_EQ(pc::altKey(c.letter), c.key) << c.letter;
}

TEST(KeyCodes, CharactersGiveTheirKeyScanCode) {
  struct Case {
    uint8_t ch;
    uint16_t key;
  } cases[] = {
      {'a', 0x1E61},  {'A', 0x1E41},  {'1', 0x0231},  {'!', 0x0221},  {'0', 0x0B30},
      {'=', 0x0D3D},  {' ', 0x3920},  {'/', 0x352F},  {'?', 0x353F},  {'`', 0x2960},
      {'\\', 0x2B5C}, {'"', 0x2822},  {']', 0x1B5D},  {'m', 0x326D},  {'\r', 0x1C0D},
      {0x1B, 0x011B}, {'\b', 0x0E08}, {'\t', 0x0F09}, {0x01, 0x1E01}, {0x1A, 0x2C1A},
      {0x0A, 0x240A}, {0xE1, 0x00E1},
  };
  for (const Case& c : cases) EXPECT_EQ(pc::asciiKey(c.ch), c.key) << int(c.ch);
}

TEST(KeyCodes, FunctionKeys) {
  EXPECT_EQ(pc::functionKey(1), 0x3B00);
  EXPECT_EQ(pc::functionKey(10), 0x4400);
}

class KeyboardTest : public ::testing::Test {
 protected:
  pc::Registers service(uint8_t ah) {
    pc::Registers r = call(ah);
    pc::intr(0x16, r);
    return r;
  }
  pc_test::FakeConsole* console = nullptr;
  pc::Machine m{pc_test::fakeConsoleOptions(console)};
};

TEST_F(KeyboardTest, PeekReportsAnEmptyBufferWithZeroFlag) {
  for (uint8_t ah : {0x01, 0x11}) EXPECT_TRUE(service(ah).zero) << int(ah);
}

TEST_F(KeyboardTest, PeekShowsTheKeyWithoutTakingIt) {
  m.keyboard().push(0x1E61);
  for (uint8_t ah : {0x01, 0x11}) {
    pc::Registers r = service(ah);
    EXPECT_FALSE(r.zero);
    EXPECT_EQ(r.ax, 0x1E61);
  }
  EXPECT_FALSE(m.keyboard().empty());
}

TEST_F(KeyboardTest, ReadTakesKeysInOrder) {
  m.keyboard().push(0x1E61);
  m.keyboard().push(0x3B00);
  EXPECT_EQ(service(0x00).ax, 0x1E61);
  EXPECT_EQ(service(0x10).ax, 0x3B00);
  EXPECT_TRUE(m.keyboard().empty());
}

TEST_F(KeyboardTest, TheBufferHoldsFifteenKeys) {
  for (uint16_t key = 1; key <= 16; ++key) m.keyboard().push(key);
  for (uint16_t key = 1; key <= 15; ++key) EXPECT_EQ(service(0x00).ax, key);
  EXPECT_TRUE(service(0x01).zero);
}

TEST_F(KeyboardTest, ReadWaitsForAKey) {
  m.after(500, [this] { m.keyboard().push(0x011B); });
  EXPECT_EQ(service(0x00).ax, 0x011B);
  EXPECT_EQ(m.clock().nowMicros(), 500'000);
  EXPECT_EQ(m.ticks(), 500'000ull * 1193182 / 65536 / 1'000'000);  // ticks went on meanwhile
}

TEST_F(KeyboardTest, KeysTypedOnTheConsoleArriveAtTheNextServicePoint) {
  console->pending.keys = {0x1C0D, 0x4800};
  EXPECT_TRUE(service(0x01).zero);
  pc::service();
  EXPECT_EQ(service(0x00).ax, 0x1C0D);
  EXPECT_EQ(service(0x00).ax, 0x4800);
}

TEST_F(KeyboardTest, KeysTypedFasterThanTheBufferTakesThemAreKeptInOrder) {
  constexpr size_t mostKept = pc::Keyboard::capacity + pc::Keyboard::typedAheadBound;
  struct Case {
    const char* what;
    size_t typed;
    size_t kept;
  };
  const Case cases[] = {
      {"a paste of 36 keys", 36, 36},
      {"a runaway paste", mostKept + 100, mostKept},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (size_t i = 0; i < c.typed; ++i) console->pending.keys.push_back(uint16_t(i + 1));
    pc::service();
    for (size_t i = 0; i < c.kept; ++i) {
      ASSERT_FALSE(service(0x01).zero) << "lost from key " << i + 1;
      ASSERT_EQ(service(0x00).ax, uint16_t(i + 1));
    }
    EXPECT_TRUE(service(0x01).zero);
  }
}

}  // namespace
