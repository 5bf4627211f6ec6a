// What a table read from a file of fixed-size records leaves out of the
// file: records that are no player's, control bytes dropped from the texts,
// bytes at the end that are no whole record. A file that loses any of them
// is kept as found before anything replaces it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace records {

struct LeftOut {
  struct Record {
    size_t number;    // counted from 1, in the file's order
    std::string why;  // "a date not MM/DD/YY"
  };
  std::vector<Record> records;  // not in the table at all
  std::vector<size_t> cleaned;  // in the table without the control bytes of their texts
  size_t tailBytes = 0;         // behind the last whole record
  bool any() const { return !records.empty() || !cleaned.empty() || tailBytes > 0; }
};

// "record 3 (a date not MM/DD/YY), the control bytes of record 5, the last
// 17 bytes (not a whole record)"; the first few records by number, then how
// many more.
std::string describe(const LeftOut& leftOut);

}  // namespace records
