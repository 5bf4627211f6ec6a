// Translation between the door's code page 437 and the caller's character set.
#include "pc/host/caller_charset.h"

#include <algorithm>
#include <array>

#include "pc/cp437.h"

namespace pc::host {
namespace {

constexpr std::array<uint8_t, 4> clearScreen = {0x1B, '[', '2', 'J'};  // ED 2, ECMA-48 8.3.39
constexpr std::array<uint8_t, 3> cursorHome = {0x1B, '[', 'H'};        // CUP, ECMA-48 8.3.21
constexpr uint8_t firstGlyph = 0x80;

}  // namespace

size_t CallerOutput::put(uint8_t byte, uint8_t* out) {
  size_t length = 1;
  if (utf8_ && byte >= firstGlyph) {
    length = utf8Form(cp437ToUnicode(byte), out);
  } else {
    out[0] = byte;
  }
  if (byte == clearScreen[clearMatched_]) {
    ++clearMatched_;
  } else {
    clearMatched_ = byte == clearScreen[0] ? 1 : 0;
  }
  if (clearMatched_ == clearScreen.size()) {
    std::copy(cursorHome.begin(), cursorHome.end(), out + length);
    length += cursorHome.size();
    clearMatched_ = 0;
  }
  return length;
}

int CallerInput::take(uint8_t byte) {
  return utf8_ ? utf8Text_.take(byte) : byte;
}

}  // namespace pc::host
