// The caller on the standard streams, for a BBS host that bridges the
// connection itself: raw bytes in on standard input, out on standard output.
// The end of input is the carrier lost. Standard input, when it is a
// terminal, is in raw mode for the call; both streams get their flags and
// modes back at the end, and are left open.
#pragma once

#include "pc/host/stream_line.h"

namespace pc::host {

class StdioLine final : public StreamLine {
 public:
  StdioLine(int in, int out);
  StdioLine() : StdioLine(0, 1) {}

 private:
  RawTerminal terminal_;
};

}  // namespace pc::host
