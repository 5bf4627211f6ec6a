// Reading a terminal's cursor position report (CPR).
#include "pc/host/position_report.h"

namespace pc::host {
namespace {

constexpr uint8_t esc = 0x1B, csi = '[', separator = ';', final = 'R';
// A row or column of more digits is not a screen's.
constexpr size_t mostDigits = 4;

bool isDigit(uint8_t byte) {
  return byte >= '0' && byte <= '9';
}

}  // namespace

void PositionReport::take(uint8_t byte, std::vector<uint8_t>& out) {
  held_.push_back(byte);
  // A byte that does not continue a report lets go of the first byte held;
  // the rest may still start one.
  while (!held_.empty() && !holdsPrefix()) {
    out.push_back(held_.front());
    held_.erase(held_.begin());
  }
  if (column_ && !held_.empty() && held_.back() == final) held_.clear();
}

void PositionReport::release(std::vector<uint8_t>& out) {
  out.insert(out.end(), held_.begin(), held_.end());
  held_.clear();
}

bool PositionReport::holdsPrefix() {
  if (held_[0] != esc) return false;
  if (held_.size() > 1 && held_[1] != csi) return false;
  int field = 0;  // 0 the row, 1 the column
  size_t digits = 0;
  int column = 0;
  for (size_t i = 2; i < held_.size(); ++i) {
    uint8_t byte = held_[i];
    if (isDigit(byte) && digits < mostDigits) {
      ++digits;
      if (field == 1) column = column * 10 + (byte - '0');
    } else if (byte == separator && field == 0 && digits > 0) {
      field = 1;
      digits = 0;
    } else if (byte == final && field == 1 && digits > 0 && i + 1 == held_.size()) {
      column_ = column;
      return true;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace pc::host
