// The player records as their files hold them, written out byte by byte:
// a 41-byte score record of qvx.scr and qvx.lms, a 37-byte play-log record
// of qvx.usr. Bytes behind a text's NUL are zeros unless told otherwise.
#pragma once

#include <cstdint>
#include <string>

namespace qvxtest {

inline std::string scoreRecordBytes(const std::string& name, const std::string& date, int32_t total,
                                    int16_t nextQuestion) {
  std::string r(41, '\0');
  r.replace(0, name.size(), name);
  r.replace(26, date.size(), date);
  const uint32_t t = uint32_t(total);
  for (int i = 0; i < 4; ++i) r[size_t(35 + i)] = char(uint8_t(t >> (8 * i)));
  r[39] = char(uint8_t(uint16_t(nextQuestion) & 0xFF));
  r[40] = char(uint8_t(uint16_t(nextQuestion) >> 8));
  return r;
}

inline std::string playLogRecordBytes(const std::string& name, const std::string& date,
                                      int16_t rounds) {
  std::string r(37, '\0');
  r.replace(0, name.size(), name);
  r.replace(26, date.size(), date);
  r[35] = char(uint8_t(uint16_t(rounds) & 0xFF));
  r[36] = char(uint8_t(uint16_t(rounds) >> 8));
  return r;
}

// The day of every simulated visit, and the play log's first record for it.
inline const std::string visitDate = "12/22/26";
inline const std::string openPlayLog = playLogRecordBytes("NONE", "99/99/99", 1);

}  // namespace qvxtest
