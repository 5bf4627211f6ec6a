// The setup program's text console: DOS colours, clear screen, text at the
// cursor, one key without echo, one line with echo, bell and pause. The
// program's main hands the menu the console of the host (setup/host/).
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace setup {

class Console {
 public:
  virtual ~Console() = default;
  // The DOS text colours 0..15 and background colours 0..7.
  virtual void textColour(int colour) = 0;
  virtual void backgroundColour(int colour) = 0;
  virtual void clearScreen() = 0;
  // Bytes at the cursor in the current colours; "\r" and "\n" move as usual.
  virtual void write(std::string_view text) = 0;
  // A row of the box-drawing horizontal line (character 196 of the DOS set).
  virtual void horizontalLine(int count) = 0;
  virtual void bell() = 0;
  virtual void pause(std::chrono::milliseconds duration) = 0;
  // One key without echo; nothing at the end of input.
  virtual std::optional<char> readKey() = 0;
  // One line with echo, the line end not stored; nothing at the end of input
  // when no byte of a line was read.
  virtual std::optional<std::string> readLine() = 0;
  // A line to standard output, past the console's colours.
  virtual void writeStandardOutput(std::string_view text) = 0;
};

}  // namespace setup
