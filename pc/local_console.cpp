// The console of a node without a terminal of its own: the video cells are
// kept but shown nowhere, and no key is ever typed.
#include "pc/local_console.h"

namespace pc {
namespace {

class HeadlessConsole : public LocalConsole {
 public:
  void render(const Video&) override {}
  void bell() override {}
  ConsoleInput readInput() override { return {}; }
  int pollFd() const override { return -1; }
};

}  // namespace

std::unique_ptr<LocalConsole> makeHeadlessConsole() {
  return std::make_unique<HeadlessConsole>();
}

}  // namespace pc
