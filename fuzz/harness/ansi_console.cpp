// The local screen's ANSI driver fed the fuzzer's bytes as display output:
// whatever the sequences say, the cursor stays on the screen.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/support/fuzz_run.h"

namespace {

constexpr int screenRows = 25;
constexpr int screenColumns = 80;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qvxfuzz::FuzzRun run;
  pc::Video& video = run.machine().video();
  for (size_t i = 0; i < size; ++i) {
    run.machine().ansi().put(data[i]);
    qvxfuzz::check(video.cursorRow() >= 0 && video.cursorRow() < screenRows,
                   "the row is on the screen");
    qvxfuzz::check(video.cursorColumn() >= 0 && video.cursorColumn() < screenColumns,
                   "the column is on the screen");
  }
  return 0;
}
