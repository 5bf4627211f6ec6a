// One run of a harness on a fresh simulated PC: a scratch directory emptied
// for every run, a machine on the simulated clock with a headless console,
// and every single instance of the door, the game and the records back at
// program start, so that nothing one input did is seen by the next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "pc/machine.h"

namespace qvxfuzz {

class FuzzRun {
 public:
  // sleepThroughQuietTicks: the machine sleeps as the real door's does, until
  // something is due (see pc::MachineOptions).
  explicit FuzzRun(bool sleepThroughQuietTicks = false);
  ~FuzzRun();
  FuzzRun(const FuzzRun&) = delete;
  FuzzRun& operator=(const FuzzRun&) = delete;

  pc::Machine& machine() { return *machine_; }
  // A file of the scratch directory, which is the current directory.
  static void writeFile(const std::string& name, std::string_view bytes);
  // Keys typed on the local keyboard from `startMs` on, `stepMs` apart.
  void typeKeys(std::string_view keys, unsigned startMs = 100, unsigned stepMs = 100);

 private:
  std::unique_ptr<pc::Machine> machine_;
};

// An input in two parts: the bytes of a file, and after the last keysMark
// the caller's keys (none without the mark).
struct SplitInput {
  std::string_view file;
  std::string_view keys;
};
inline constexpr std::string_view keysMark = "\n#KEYS#\n";
SplitInput splitInput(const uint8_t* data, size_t size);

// A harness's check that does not hold: says which on standard error and
// aborts, which the fuzzer and the replay both report.
[[noreturn]] void fail(const char* what);
inline void check(bool holds, const char* what) {
  if (!holds) fail(what);
}

}  // namespace qvxfuzz
