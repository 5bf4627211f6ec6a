// One caller's line reached two ways: through the UART's registers and
// through an int 14h driver. On a PC both go through the one chip; here each
// has a line of its own, a tap, and both would take the caller's bytes, so
// that the one the door does not use would swallow some. A tap takes input
// only while it has the line: from the time its user raises DTR or sends,
// until another tap does. Until then the bytes wait on the line. Everything
// else (sending, the modem signals, servicing) passes straight through. A tap
// counts its changes when the line does, and the line's changes move every
// tap's count, so that the other tap's calls move it too.
#pragma once

#include <memory>
#include <vector>

#include "pc/line.h"

namespace pc::host {

class SharedLine {
 public:
  explicit SharedLine(Line& line);
  ~SharedLine();
  SharedLine(const SharedLine&) = delete;
  SharedLine& operator=(const SharedLine&) = delete;

  // A new way to the line, owned by the share.
  Line& addTap();

 private:
  class Tap;
  void follow();
  void moveAll();
  Line& line_;
  uint64_t seen_ = 0;            // the line's count when last followed
  const Tap* holder_ = nullptr;  // the tap that takes the input
  std::vector<std::unique_ptr<Tap>> taps_;
};

}  // namespace pc::host
