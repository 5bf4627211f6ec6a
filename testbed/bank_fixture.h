// Small question banks for tests: record k (from 1) asks "Question k" with
// the answers "Answer k.1" to "Answer k.4"; the right one is given by a
// pattern, 1 to 4 repeating unless told otherwise.
#pragma once

#include <functional>
#include <string>

namespace qvxtest {

// The bytes of a bank of count records.
std::string makeBank(int count, const std::function<int(int)>& correctOf = nullptr);
// The right answer of record k in a bank made with the default pattern.
inline int defaultCorrect(int k) {
  return (k - 1) % 4 + 1;
}

}  // namespace qvxtest
