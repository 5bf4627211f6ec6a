// The player records as their files hold them, written out byte by byte:
// a 41-byte score record of qvx.scr and qvx.lms, a 37-byte play-log record
// of qvx.usr. A text fills its field from the start, cut at the field's
// width; the bytes behind it are zeros. Numbers are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qvxtest {

// The widths of the records' text fields.
constexpr size_t recordNameWidth = 26;
constexpr size_t recordDateWidth = 9;

// A text field of `width` bytes: the text, cut at the width, then zeros.
inline std::string textFieldBytes(std::string_view text, size_t width) {
  std::string bytes(text.substr(0, width));
  bytes.resize(width, '\0');
  return bytes;
}

// The low `count` bytes of a value, least significant first.
inline std::string littleEndianBytes(uint32_t value, int count) {
  std::string bytes;
  for (int i = 0; i < count; ++i) bytes += char(uint8_t(value >> (8 * i)));
  return bytes;
}

// The 41 bytes of a score record: name, date, the total as 32 bits and the
// next question as 16 bits.
inline std::string scoreRecordBytes(std::string_view name, std::string_view date, int32_t total,
                                    int16_t nextQuestion) {
  return textFieldBytes(name, recordNameWidth) + textFieldBytes(date, recordDateWidth) +
         littleEndianBytes(uint32_t(total), 4) + littleEndianBytes(uint16_t(nextQuestion), 2);
}

// The 37 bytes of a play-log record: name, date and the rounds as 16 bits.
inline std::string playLogRecordBytes(std::string_view name, std::string_view date,
                                      int16_t rounds) {
  return textFieldBytes(name, recordNameWidth) + textFieldBytes(date, recordDateWidth) +
         littleEndianBytes(uint16_t(rounds), 2);
}

// The day of every simulated visit, and the play log's first record for it.
inline const std::string visitDate = "12/22/26";
inline const std::string openPlayLog = playLogRecordBytes("NONE", "99/99/99", 1);

}  // namespace qvxtest
