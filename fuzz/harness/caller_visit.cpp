// A whole visit of a caller on COM1 whose bytes on the line are the
// fuzzer's: keys, escape sequences, Ctrl-S and Ctrl-Q, anything a terminal
// program may send.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/support/visit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view keys(reinterpret_cast<const char*>(data), size);
  qvxfuzz::playVisit(qvxfuzz::configFile, qvxfuzz::visitConfigBytes(), keys,
                     qvxfuzz::Caller::onCom1);
  return 0;
}
