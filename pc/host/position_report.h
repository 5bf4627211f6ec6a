// The answer of a terminal asked where its cursor is (DSR 6, ECMA-48
// 8.3.35): a cursor position report, ESC [ row ; column R (CPR, 8.3.14),
// picked out of the caller's input. Bytes that turn out not to be one are
// handed on as they came.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace pc::host {

class PositionReport {
 public:
  // Takes a byte of input; appends to out the bytes that are not part of a
  // report. A report, once complete, gives its column (from 1).
  void take(uint8_t byte, std::vector<uint8_t>& out);
  // Hands on what was held as the start of a report that never finished.
  void release(std::vector<uint8_t>& out);
  std::optional<int> column() const { return column_; }

 private:
  // Whether the bytes held are the start of a report; sets column_ once
  // they are a whole one.
  bool holdsPrefix();

  std::vector<uint8_t> held_;
  std::optional<int> column_;
};

}  // namespace pc::host
