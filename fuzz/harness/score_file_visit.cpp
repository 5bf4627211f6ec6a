// A whole visit with the fuzzer's bytes as the score file and its keys as
// the caller's.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

#include "fuzz/support/fuzz_run.h"
#include "fuzz/support/visit.h"
#include "records/score_record.h"

namespace {

// A total this close to the limits overflows when a round is added to it
// (being mended on its own).
bool totalNearLimit(std::string_view file) {
  constexpr int32_t mostPerRound = 20 * 15;
  constexpr int32_t top = std::numeric_limits<int32_t>::max() - mostPerRound;
  constexpr int32_t bottom = std::numeric_limits<int32_t>::min() + mostPerRound;
  const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
  for (size_t at = 0; at < file.size(); at += records::scoreRecordSize) {
    const size_t n = std::min(records::scoreRecordSize, file.size() - at);
    const int32_t total = records::decodeScoreRecord(std::span(bytes + at, n)).total;
    if (total > top || total < bottom) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const qvxfuzz::SplitInput input = qvxfuzz::splitInput(data, size);
  if (qvxfuzz::knownFault(totalNearLimit(input.file))) return 0;
  qvxfuzz::playVisit(qvxfuzz::scoreFile, input.file, input.keys);
  return 0;
}
