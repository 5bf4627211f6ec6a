// A whole visit of a caller on COM1 who sends the fuzzer's bytes as a
// caller's terminal would: bursts, pauses, runs of one byte (floods, NULs),
// a PC terminal's NUL-and-scan-code keys. Then the caller is quiet for a minute
// and a half, long enough for every pause of the door's, and presses Enter: a
// second later the door, if still in the visit, must have read it and all
// before it. Then the caller plays on like a person, a key every tenth of a
// second, and the door must answer those keys and so come to the visit's
// end. A door that goes deaf does neither, and the harness fails.
//
// The input: a first byte of options (bit 0 the caller's terminal speaks
// UTF-8, bit 1 the door talks through a FOSSIL driver, bit 2 a modem may be
// behind COM1, else it is wired as to a socket), then steps, each an
// operation byte and what it takes:
//   0 burst     a length byte n, then n + 1 bytes sent at once
//   1 run       a byte, and a 16-bit count of which the low 12 bits count:
//               that many of it at once
//   2 pause     a byte n: (n + 1) * 10 ms before the next step
//   3 scan code a byte: NUL and it together, as a PC terminal sends a key
// Steps follow one another 50 ms apart; the caller's bytes stop at 16 KB,
// four times what the door holds between the line and its ring.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/support/visit.h"

namespace {

constexpr uint8_t utf8Bit = 1, fossilBit = 2, modemBit = 4;
constexpr unsigned firstStepMs = 100;
constexpr unsigned stepMs = 50;
constexpr unsigned pauseUnitMs = 10;
constexpr size_t runCountMask = 0x0FFF;
constexpr size_t mostCallerBytes = 16 * 1024;
constexpr unsigned quietMs = 90'000;      // between the caller's bytes and the real key
constexpr unsigned playOnAfterMs = 2000;  // from the real key to the playing on
constexpr unsigned playStepMs = 100;
// What plays any screen of the visit on to its end: N declines (the
// instructions, another round), Enter ends a pause and a line, 1 takes the
// first category and answers. Enough for three rounds and every screen
// around them.
constexpr std::string_view playOnCycle = "n\r1";
constexpr int playOnCycles = 100;
// The visit's end, its saves and closing screens take their pauses after
// the last key.
constexpr unsigned endGraceMs = 60'000;

class InputReader {
 public:
  explicit InputReader(std::string_view in) : in_(in) {}
  bool done() const { return at_ >= in_.size(); }
  uint8_t next() { return at_ < in_.size() ? uint8_t(in_[at_++]) : 0; }
  std::string take(size_t n) {
    std::string bytes(in_.substr(at_, n));
    at_ += bytes.size();
    return bytes;
  }

 private:
  std::string_view in_;
  size_t at_ = 0;
};

// The caller's bytes of the input, and when they go; the time after them.
unsigned readBursts(InputReader& in, qvxfuzz::CallerVisit& visit) {
  unsigned at = firstStepMs;
  size_t sent = 0;
  while (!in.done() && sent < mostCallerBytes) {
    std::string bytes;
    switch (in.next() % 4) {
      case 0:
        bytes = in.take(size_t(in.next()) + 1);
        break;
      case 1: {
        const char byte = char(in.next());
        const size_t count = (in.next() | size_t(in.next()) << 8) & runCountMask;
        bytes.assign(count, byte);
        break;
      }
      case 2:
        at += (in.next() + 1u) * pauseUnitMs;
        continue;
      default:
        bytes = {'\0', char(in.next())};
        break;
    }
    bytes.resize(std::min(bytes.size(), mostCallerBytes - sent));
    sent += bytes.size();
    if (!bytes.empty()) visit.bursts.push_back({at, bytes});
    at += stepMs;
  }
  return at;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InputReader in(std::string_view(reinterpret_cast<const char*>(data), size));
  qvxfuzz::CallerVisit visit;
  const uint8_t options = in.next();
  visit.utf8 = options & utf8Bit;
  visit.fossil = options & fossilBit;
  visit.modem = options & modemBit;
  visit.probeAtMs = readBursts(in, visit) + quietMs;
  unsigned at = visit.probeAtMs + playOnAfterMs;
  for (int i = 0; i < playOnCycles; ++i) {
    for (char key : playOnCycle) {
      visit.bursts.push_back({at, std::string(1, key)});
      at += playStepMs;
    }
  }
  visit.endByMs = at + endGraceMs;
  qvxfuzz::playCallerVisit(visit);
  return 0;
}
