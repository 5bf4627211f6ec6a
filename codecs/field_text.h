// The text of a record's fixed-width field: up to its NUL, never past its
// width.
#pragma once

#include <cstddef>
#include <string_view>

namespace codecs {

template <size_t N>
std::string_view fieldText(const char (&field)[N]) {
  size_t n = 0;
  while (n < N && field[n] != '\0') ++n;
  return std::string_view(field, n);
}

}  // namespace codecs
