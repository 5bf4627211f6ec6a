// The text of a bank source: UTF-8, holding only the characters the banks
// can store, which are the printable ones of code page 437. A question's
// text is kept as its code page 437 bytes, one byte a character, which is
// what the fields' widths count.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quizbank {

struct StoredText {
  std::string bytes;                   // code page 437
  std::optional<std::string> problem;  // the first character that cannot be stored
};

// A source line's text as the bank stores it.
StoredText storedText(std::string_view utf8);
// Stored bytes as a source writes them.
std::string sourceText(std::string_view cp437);
// Whether a stored byte is a character a question may hold: printable ASCII
// or a glyph of code page 437 from 80h on.
bool storable(unsigned char byte);

}  // namespace quizbank
