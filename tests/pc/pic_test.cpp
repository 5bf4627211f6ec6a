// The 8259: mask, priorities, in-service levels and end of interrupt.
#include "pc/pic.h"

#include <gtest/gtest.h>

namespace {

class PicTest : public ::testing::Test {
 protected:
  void SetUp() override { pic.write(0x21, 0x00); }
  pc::Pic pic;
};

TEST(Pic, StartsWithTheBiosMask) {
  pc::Pic pic;
  EXPECT_EQ(pic.mask(), 0xB8);
  EXPECT_EQ(pic.read(0x21), 0xB8);
  pic.raise(3);  // masked: COM2 stays off until a program unmasks it
  EXPECT_EQ(pic.acknowledge(), std::nullopt);
  pic.raise(0);
  EXPECT_EQ(pic.acknowledge(), 0x08);
}

TEST_F(PicTest, MaskedRequestWaitsUntilUnmasked) {
  pic.write(0x21, 0x10);
  pic.raise(4);
  EXPECT_EQ(pic.acknowledge(), std::nullopt);
  pic.write(0x21, 0x00);
  EXPECT_EQ(pic.acknowledge(), 0x0C);
  EXPECT_EQ(pic.inService(), 0x10);
}

TEST_F(PicTest, LowestLineGoesFirst) {
  pic.raise(4);
  pic.raise(3);
  pic.raise(0);
  EXPECT_EQ(pic.acknowledge(), 0x08);
  pic.write(0x20, 0x20);
  EXPECT_EQ(pic.acknowledge(), 0x0B);
  pic.write(0x20, 0x20);
  EXPECT_EQ(pic.acknowledge(), 0x0C);
  pic.write(0x20, 0x20);
  EXPECT_EQ(pic.acknowledge(), std::nullopt);
}

TEST_F(PicTest, InServiceLevelHoldsBackItselfAndLowerLevelsOnly) {
  pic.raise(3);
  EXPECT_EQ(pic.acknowledge(), 0x0B);
  pic.raise(3);
  pic.raise(4);
  EXPECT_EQ(pic.acknowledge(), std::nullopt);
  pic.raise(0);
  EXPECT_EQ(pic.acknowledge(), 0x08);  // a higher level nests
  EXPECT_EQ(pic.inService(), 0x09);
}

TEST_F(PicTest, NonSpecificEndOfInterruptEndsTheHighestLevel) {
  pic.raise(3);
  ASSERT_EQ(pic.acknowledge(), 0x0B);
  pic.raise(0);
  ASSERT_EQ(pic.acknowledge(), 0x08);
  pic.write(0x20, 0x20);
  EXPECT_EQ(pic.inService(), 0x08);
  pic.write(0x20, 0x20);
  EXPECT_EQ(pic.inService(), 0x00);
}

TEST_F(PicTest, SpecificEndOfInterruptEndsItsLevel) {
  pic.raise(3);
  ASSERT_EQ(pic.acknowledge(), 0x0B);
  pic.raise(0);
  ASSERT_EQ(pic.acknowledge(), 0x08);
  pic.write(0x20, 0x63);
  EXPECT_EQ(pic.inService(), 0x01);
}

TEST_F(PicTest, RequestsAreEdgeTriggered) {
  pic.raise(0);
  pic.raise(0);
  EXPECT_EQ(pic.acknowledge(), 0x08);
  pic.write(0x20, 0x20);
  EXPECT_EQ(pic.acknowledge(), std::nullopt);
}

}  // namespace
