// Translation between the door's code page 437 and the caller's character set.
#include "pc/host/caller_charset.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "pc/cp437.h"
#include "pc/host/byte_scan.h"

namespace pc::host {
namespace {

constexpr std::array<uint8_t, 4> clearScreen = {0x1B, '[', '2', 'J'};  // ED 2, ECMA-48 8.3.39
constexpr std::array<uint8_t, 3> cursorHome = {0x1B, '[', 'H'};        // CUP, ECMA-48 8.3.21
constexpr uint8_t firstGlyph = 0x80;
constexpr size_t glyphCount = 0x100 - firstGlyph;
// Telnet sends byte 255 as two (IAC IAC, RFC 854).
constexpr uint8_t telnetIac = 0xFF;

struct GlyphForm {
  uint8_t length = 0;
  std::array<uint8_t, longestUtf8Form> bytes{};
};

// The UTF-8 form of each glyph from 80h on, worked out once.
const std::array<GlyphForm, glyphCount>& glyphForms() {
  static const std::array<GlyphForm, glyphCount> forms = [] {
    std::array<GlyphForm, glyphCount> table;
    for (size_t i = 0; i < glyphCount; ++i) {
      table[i].length =
          uint8_t(utf8Form(cp437ToUnicode(uint8_t(firstGlyph + i)), table[i].bytes.data()));
    }
    return table;
  }();
  return forms;
}

// Doubles every byte 255 of the length bytes at out, in place, from the back,
// to make doubled bytes; out has room for them.
void doubleIacs(uint8_t* out, size_t length, size_t doubled) {
  size_t to = doubled;
  for (size_t from = length; from-- > 0;) {
    out[--to] = out[from];
    if (out[from] == telnetIac) out[--to] = telnetIac;
  }
}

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

size_t CallerOutput::put(const uint8_t* bytes, size_t n, uint8_t* out, size_t space,
                         size_t& written) {
  size_t count = 0;
  written = 0;
  while (count < n) {
    if (clearMatched_ == 0) {
      size_t before = space;
      size_t plain = putPlain(bytes + count, n - count, out + written, space);
      count += plain;
      written += before - space;
      if (count == n) break;
    }
    if (!putOne(bytes[count], out + written, space, written)) break;
    ++count;
  }
  return count;
}

size_t CallerOutput::putPlainGlyphs(const uint8_t* bytes, size_t n, uint8_t* out, size_t& space) {
  const std::array<GlyphForm, glyphCount>& forms = glyphForms();
  size_t count = 0;
  size_t length = 0;
  while (count < n) {
    size_t run = findEscapeOrHigh(bytes + count, std::min(n - count, space));
    std::memcpy(out + length, bytes + count, run);
    count += run;
    length += run;
    space -= run;
    // What stopped the run: the end, an ESC, the space, or a glyph.
    if (count == n || bytes[count] < firstGlyph) break;
    const GlyphForm& form = forms[bytes[count] - firstGlyph];
    if (form.length > space) break;
    std::copy_n(form.bytes.begin(), form.length, out + length);
    length += form.length;
    space -= form.length;
    ++count;
  }
  return count;
}

bool CallerOutput::putOne(uint8_t byte, uint8_t* out, size_t& space, size_t& written) {
  CallerOutput next = *this;
  size_t length = next.put(byte, out);
  size_t iacs = size_t(std::count(out, out + length, telnetIac));
  size_t cost = length + iacs;
  if (cost > space) return false;
  if (doublesIac_ && iacs > 0) doubleIacs(out, length, cost);
  space -= cost;
  written += doublesIac_ ? cost : length;
  *this = next;
  return true;
}

int CallerInput::take(uint8_t byte) {
  return utf8_ ? utf8Text_.take(byte) : byte;
}

}  // namespace pc::host
