// Timer channel 2 and the speaker gate: when a tone starts.
#include "pc/speaker.h"

#include <gtest/gtest.h>

namespace {

class SpeakerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    speaker.setBell([this] { ++bells; });
  }
  // A beep as a program makes one: gate on, square wave, divisor low then high.
  void beep(uint16_t divisor) {
    speaker.write(0x61, uint8_t(speaker.read(0x61) | 0x03));
    speaker.write(0x43, 0xB6);
    speaker.write(0x42, uint8_t(divisor & 0xFF));
    speaker.write(0x42, uint8_t(divisor >> 8));
  }
  void gateOff() { speaker.write(0x61, uint8_t(speaker.read(0x61) & ~0x03)); }

  pc::Speaker speaker;
  int bells = 0;
};

TEST_F(SpeakerTest, ABeepIsOneTone) {
  beep(400);
  EXPECT_TRUE(speaker.sounding());
  EXPECT_EQ(speaker.divisor(), 400);
  EXPECT_EQ(speaker.tones(), 1u);
  EXPECT_EQ(bells, 1);
  gateOff();
  EXPECT_FALSE(speaker.sounding());
}

TEST_F(SpeakerTest, EachBeepAfterSilenceCountsAgain) {
  for (int i = 0; i < 3; ++i) {
    beep(400);
    gateOff();
  }
  EXPECT_EQ(speaker.tones(), 3u);
  EXPECT_EQ(bells, 3);
}

TEST_F(SpeakerTest, NewPitchWhileSoundingIsTheSameTone) {
  beep(400);
  beep(1193);
  EXPECT_EQ(speaker.divisor(), 1193);
  EXPECT_EQ(speaker.tones(), 1u);
}

TEST_F(SpeakerTest, GateAloneOrDataAloneIsSilent) {
  speaker.write(0x43, 0xB6);
  speaker.write(0x42, 0x90);
  speaker.write(0x42, 0x01);
  for (uint8_t bits : {0x01, 0x02, 0x00}) {
    speaker.write(0x61, bits);
    EXPECT_FALSE(speaker.sounding()) << int(bits);
  }
  speaker.write(0x61, 0x03);
  EXPECT_TRUE(speaker.sounding());
  EXPECT_EQ(speaker.tones(), 1u);
}

TEST_F(SpeakerTest, OtherCountersDoNotDisturbChannel2) {
  speaker.write(0x43, 0xB6);
  speaker.write(0x42, 0x90);
  speaker.write(0x43, 0x36);  // channel 0 control word between the two bytes
  speaker.write(0x42, 0x01);
  EXPECT_EQ(speaker.divisor(), 0x0190);
}

TEST_F(SpeakerTest, SingleByteAccessModes) {
  speaker.write(0x43, 0x96);  // low byte only
  speaker.write(0x42, 0x55);
  EXPECT_EQ(speaker.divisor(), 0x0055);
  speaker.write(0x43, 0xA6);  // high byte only
  speaker.write(0x42, 0x12);
  EXPECT_EQ(speaker.divisor(), 0x1200);
}

TEST_F(SpeakerTest, Port61ReadsBackWhatWasWritten) {
  speaker.write(0x61, 0x4C);
  EXPECT_EQ(speaker.read(0x61), 0x4C);
}

}  // namespace
