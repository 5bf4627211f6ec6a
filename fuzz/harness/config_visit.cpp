// A whole visit with the fuzzer's bytes as the configuration and its keys as
// the caller's. The paths the configuration names are kept inside the
// scratch directory: the door writes the bulletins there, and writes a
// PCBOARD.SYS back in place.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/support/fuzz_run.h"
#include "fuzz/support/visit.h"

namespace {

struct Field {
  size_t at, size;
};
// The drop file's path and the two bulletin paths in qvx.cfg.
constexpr Field pathFields[] = {{0, 46}, {135, 39}, {174, 39}};

// The configuration with every directory separator and drive colon of its
// paths made a plain character.
std::string confined(std::string_view bytes) {
  std::string file(bytes);
  for (const Field& f : pathFields) {
    for (size_t i = f.at; i < f.at + f.size && i < file.size(); ++i) {
      if (file[i] == '/' || file[i] == '\\' || file[i] == ':') file[i] = '_';
    }
  }
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const qvxfuzz::SplitInput input = qvxfuzz::splitInput(data, size);
  qvxfuzz::playVisit(qvxfuzz::configFile, confined(input.file), input.keys);
  return 0;
}
