// The scans for the first byte of the door's that needs a look: at every
// length and every place, word by word and in the last few bytes, they find
// what a look at one byte after another finds.
#include "pc/host/byte_scan.h"

#include <gtest/gtest.h>

#include <vector>

namespace pc::host {
namespace {

struct ScanCase {
  const char* name;
  size_t (*scan)(const uint8_t*, size_t);
  bool (*stops)(uint8_t);
  std::vector<uint8_t> stoppers;
  std::vector<uint8_t> plain;  // bytes next to them, which must not stop it
};

void PrintTo(const ScanCase& c, std::ostream* os) {
  *os << c.name;
}

class ByteScan : public testing::TestWithParam<ScanCase> {};

size_t byteByByte(const std::vector<uint8_t>& bytes, bool (*stops)(uint8_t)) {
  size_t at = 0;
  while (at < bytes.size() && !stops(bytes[at])) ++at;
  return at;
}

// A run of plain bytes with a stopper at one place and another one later,
// scanned from an odd start so that the words are not aligned.
TEST_P(ByteScan, FindsTheFirstStopperAtEveryLengthAndPlace) {
  const ScanCase& c = GetParam();
  constexpr size_t longest = 40;
  for (size_t n = 0; n <= longest; ++n) {
    for (size_t place = 0; place <= n; ++place) {
      for (uint8_t stopper : c.stoppers) {
        std::vector<uint8_t> bytes(n + 1);
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = c.plain[i % c.plain.size()];
        if (place < n) bytes[1 + place] = stopper;
        if (place + 3 < n) bytes[1 + place + 3] = c.stoppers.front();
        std::vector<uint8_t> run(bytes.begin() + 1, bytes.end());
        ASSERT_EQ(c.scan(bytes.data() + 1, n), byteByByte(run, c.stops))
            << "length " << n << ", stopper " << int(stopper) << " at " << place;
      }
    }
  }
}

// Each byte value alone in a run of plain ones, at a place a word scan
// reaches and at one the last bytes' look reaches.
TEST_P(ByteScan, StopsAtExactlyTheBytesItLooksFor) {
  const ScanCase& c = GetParam();
  constexpr size_t length = 21;
  for (int value = 0; value < 256; ++value) {
    for (size_t place : {size_t(3), size_t(11), size_t(19)}) {
      std::vector<uint8_t> bytes(length, 'a');
      bytes[place] = uint8_t(value);
      bool stops = c.stops(uint8_t(value));
      EXPECT_EQ(c.scan(bytes.data(), length), stops ? place : length)
          << "byte " << value << " at " << place;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ByteScan,
    testing::Values(ScanCase{"escapeOrIac",
                             findEscapeOrIac,
                             [](uint8_t byte) { return byte == 0x1B || byte == 0xFF; },
                             {0x1B, 0xFF},
                             {'a', 0x1A, 0x1C, 0xFE, 0x00, 0x80, 0x7F, 0x01}},
                    ScanCase{"escapeOrHigh",
                             findEscapeOrHigh,
                             [](uint8_t byte) { return byte == 0x1B || byte >= 0x80; },
                             {0x1B, 0x80, 0xFF, 0xC4},
                             {'a', 0x1A, 0x1C, 0x00, 0x7F, 0x01, '\r'}}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
}  // namespace pc::host
