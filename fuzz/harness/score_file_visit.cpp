// A whole visit with the fuzzer's bytes as the score file and its keys as
// the caller's.
#include <cstddef>
#include <cstdint>

#include "fuzz/support/fuzz_run.h"
#include "fuzz/support/visit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const qvxfuzz::SplitInput input = qvxfuzz::splitInput(data, size);
  qvxfuzz::playVisit(qvxfuzz::scoreFile, input.file, input.keys);
  return 0;
}
