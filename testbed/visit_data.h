// The bytes and keys of scripted visits, for tests and benchmarks alike: a
// local-login DOOR.SYS, the door's record bytes, and the answer keys of a
// bank made by makeBank.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qvxtest {

// Today as MM/DD/YY, the form of the dates in the door's records.
std::string todayText();

// The 41 bytes of a score record: the name and the date NUL-padded with
// zeros, the total as 32 bits and the next question as 16 bits, both
// little-endian.
std::string scoreRecordBytes(std::string_view name, std::string_view date, int32_t total,
                             int16_t nextQuestion);
// The 37 bytes of a play-log record, laid out the same way.
std::string playLogRecordBytes(std::string_view name, std::string_view date, int16_t rounds);

// The key that answers question k (counted from 1) of a bank made by
// makeBank with its default pattern: right, or the next choice, which is
// wrong.
char answerKey(int k, bool right);
// A text that shows on the board only while question k of the bank is
// asked: its first answer.
std::string questionMark(int k);

// A local-login DOOR.SYS (52 lines) for the given caller.
std::string localDoorSys(const std::string& name, int minutesLeft = 45, int pageLength = 23);

}  // namespace qvxtest
