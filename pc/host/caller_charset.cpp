#include "pc/host/caller_charset.h"

#include <array>

#include "pc/host/cp437.h"

namespace pc::host {
namespace {

constexpr std::array<uint8_t, 4> clearScreen = {0x1B, '[', '2', 'J'};  // ED 2, ECMA-48 8.3.39
constexpr std::array<uint8_t, 3> cursorHome = {0x1B, '[', 'H'};        // CUP, ECMA-48 8.3.21
constexpr uint8_t firstGlyph = 0x80;

}  // namespace

void appendUtf8(char32_t ch, std::vector<uint8_t>& out) {
  if (ch < 0x80) {
    out.push_back(uint8_t(ch));
  } else if (ch < 0x800) {
    out.push_back(uint8_t(0xC0 | ch >> 6));
    out.push_back(uint8_t(0x80 | (ch & 0x3F)));
  } else if (ch < 0x10000) {
    out.push_back(uint8_t(0xE0 | ch >> 12));
    out.push_back(uint8_t(0x80 | (ch >> 6 & 0x3F)));
    out.push_back(uint8_t(0x80 | (ch & 0x3F)));
  } else {
    out.push_back(uint8_t(0xF0 | ch >> 18));
    out.push_back(uint8_t(0x80 | (ch >> 12 & 0x3F)));
    out.push_back(uint8_t(0x80 | (ch >> 6 & 0x3F)));
    out.push_back(uint8_t(0x80 | (ch & 0x3F)));
  }
}

void CallerOutput::put(uint8_t byte, std::vector<uint8_t>& out) {
  if (utf8_ && byte >= firstGlyph) {
    appendUtf8(cp437ToUnicode(byte), out);
  } else {
    out.push_back(byte);
  }
  if (byte == clearScreen[clearMatched_]) {
    ++clearMatched_;
  } else {
    clearMatched_ = byte == clearScreen[0] ? 1 : 0;
  }
  if (clearMatched_ == clearScreen.size()) {
    out.insert(out.end(), cursorHome.begin(), cursorHome.end());
    clearMatched_ = 0;
  }
}

void CallerInput::take(uint8_t byte, std::vector<uint8_t>& out) {
  if (!utf8_) {
    out.push_back(byte);
    return;
  }
  int input = utf8Text_.take(byte);
  if (input >= 0) out.push_back(uint8_t(input));
}

}  // namespace pc::host
