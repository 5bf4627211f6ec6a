// A text or ANSI file shown by the door on the local screen, with the
// fuzzer's keys answering the "More: " pauses.
#include "door/terminal/file_display.h"

#include <cstddef>
#include <cstdint>

#include "door/bbs/door_state.h"
#include "door/bbs/time_keeping.h"
#include "door/terminal/local_screen.h"
#include "fuzz/support/fuzz_run.h"
#include "pc/program.h"

namespace {

// Whatever a pause still waits for by then, the door ends.
constexpr unsigned giveUpAfterMs = 60000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const qvxfuzz::SplitInput input = qvxfuzz::splitInput(data, size);
  qvxfuzz::FuzzRun run;
  door::doorState.localDisplay = 1;
  door::callerInfo.minutesLeft = 60;
  door::readClock(door::callerInfo.startTime);
  door::installScreenHooks();
  run.machine().after(giveUpAfterMs, [] { door::doorState.doorExit = 1; });
  run.writeFile("show.txt", input.file);
  run.typeKeys(input.keys);
  pc::runProgram([] { return int(door::doorShowFile("show.txt")); });
  door::removeScreenHooks();
  return 0;
}
