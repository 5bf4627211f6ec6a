#include "testbed/visit_data.h"

#include <cstring>
#include <ctime>
#include <vector>

#include "testbed/bank_fixture.h"

namespace qvxtest {

std::string todayText() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%m/%d/%y", &local);
  return text;
}

namespace {

// A text field of `width` bytes: the text, then zeros.
std::string field(std::string_view text, size_t width) {
  std::string bytes(text.substr(0, width - 1));
  bytes.resize(width, '\0');
  return bytes;
}

std::string littleEndian(uint32_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += char(uint8_t(value >> (8 * i)));
  return out;
}

}  // namespace

std::string scoreRecordBytes(std::string_view name, std::string_view date, int32_t total,
                             int16_t nextQuestion) {
  return field(name, 26) + field(date, 9) + littleEndian(uint32_t(total), 4) +
         littleEndian(uint16_t(nextQuestion), 2);
}

std::string playLogRecordBytes(std::string_view name, std::string_view date, int16_t rounds) {
  return field(name, 26) + field(date, 9) + littleEndian(uint16_t(rounds), 2);
}

char answerKey(int k, bool right) {
  int correct = defaultCorrect(k);
  return char('0' + (right ? correct : correct % 4 + 1));
}

std::string questionMark(int k) {
  return "Answer " + std::to_string(k) + ".1";
}

std::string localDoorSys(const std::string& name, int minutesLeft, int pageLength) {
  std::vector<std::string> lines(52, "");
  lines[0] = "COM0:";
  lines[1] = "0";
  lines[2] = "8";
  lines[3] = "1";
  lines[4] = "19200";
  lines[5] = "Y";
  lines[6] = "N";
  lines[7] = "N";
  lines[8] = "N";
  lines[9] = name;
  lines[10] = "SPRINGFIELD";
  lines[14] = "30";
  lines[18] = std::to_string(minutesLeft);
  lines[19] = "GR";
  lines[20] = std::to_string(pageLength);
  lines[25] = "7";
  std::string file;
  for (const std::string& l : lines) file += l + "\r\n";
  return file;
}

}  // namespace qvxtest
