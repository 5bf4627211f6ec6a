// The console's ANSI driver behind DOS display output: it acts on the escape
// sequences it is handed and draws everything through the BIOS video
// services (int 10h), so that whoever hooks int 10h sees every write.
// Understood: ESC[r;cH and ESC[r;cf, A, B, C, D, J, K, m, s, u (ECMA-48).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pc {

class AnsiConsole {
 public:
  // One character of display output.
  void put(uint8_t ch);
  // The attribute the driver writes characters with (07h after ESC[0m).
  uint8_t attribute() const { return attribute_; }
  // Outside an escape sequence: the next printable character is written.
  bool inText() const { return state_ == State::text; }

 private:
  enum class State { text, escape, csi };
  void dispatch(uint8_t final);
  void selectGraphicRendition();
  void writeChar(uint8_t ch);
  int param(size_t i, int missing) const;

  State state_ = State::text;
  // An argument left out, as libvterm marks it (CSI_ARG_MISSING).
  static constexpr int argMissing = -1;

  std::vector<int> params_;  // argMissing where an argument was left out
  bool paramDigits_ = false;
  uint8_t attribute_ = 0x07;
  int savedRow_ = 0;
  int savedColumn_ = 0;
};

}  // namespace pc
