// The seam between the PC model and the sysop's local screen and keyboard.
// The headless console draws nothing and has no keys; a terminal console
// lives in pc/host.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace pc {

class Video;

struct ConsoleInput {
  std::vector<uint16_t> keys;  // BIOS key codes: scan code << 8 | ASCII
  bool ctrlBreak = false;      // the sysop pressed Ctrl-C (Ctrl-Break)
};

class LocalConsole {
 public:
  virtual ~LocalConsole() = default;
  // Shows the video cells and the cursor. Called when the machine is about to
  // wait and the cells changed since the last call.
  virtual void render(const Video& video) = 0;
  // The speaker started a tone.
  virtual void bell() = 0;
  // Keys typed since the last call; never blocks.
  virtual ConsoleInput readInput() = 0;
  // Descriptor to wait on for keys, or -1.
  virtual int pollFd() const = 0;
  // Hands the terminal to a child program and takes it back.
  virtual void suspend() {}
  virtual void resume() {}
};

std::unique_ptr<LocalConsole> makeHeadlessConsole();

}  // namespace pc
