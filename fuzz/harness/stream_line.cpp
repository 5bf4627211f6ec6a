// The raw line on a socket: the caller's bytes (the input's file part) and
// the door's (its keys part) each arrive whole and unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "fuzz/support/fuzz_run.h"
#include "fuzz/support/line_pump.h"

namespace {

std::unique_ptr<pc::host::StreamLine> rawLine(int fd) {
  return std::make_unique<pc::host::StreamLine>(pc::host::StreamEnds{fd, fd, true});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const qvxfuzz::SplitInput input = qvxfuzz::splitInput(data, size);
  const qvxfuzz::PumpResult r = qvxfuzz::pumpLine(rawLine, input.file, input.keys);
  qvxfuzz::check(r.finished && r.carrier, "every byte went through");
  qvxfuzz::check(r.doorGot == input.file, "the door gets the caller's bytes");
  qvxfuzz::check(r.callerGot == input.keys, "the caller gets the door's bytes");
  return 0;
}
