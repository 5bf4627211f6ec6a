// A host line on one end of a socket pair, and the caller on the other: the
// caller's bytes are written as fast as the socket takes them while the
// door takes what arrives and sends its own, until both ways are done.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "pc/host/stream_line.h"

namespace qvxfuzz {

struct PumpResult {
  std::string doorGot;    // what the door received from the line
  std::string callerGot;  // what reached the caller's end
  bool finished = false;  // every byte both ways went through
  bool carrier = false;   // the line's carrier at the end
};

// Makes the line on the descriptor it is handed (the line owns it).
using LineMaker = std::unique_ptr<pc::host::StreamLine> (*)(int fd);

PumpResult pumpLine(LineMaker make, std::string_view callerSends, std::string_view doorSends);

}  // namespace qvxfuzz
