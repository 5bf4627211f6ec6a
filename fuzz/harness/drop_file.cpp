// A drop file through doorStart and doorShutdown: the first byte picks the
// name the configuration gives (and with it the reader), the rest are the
// file's bytes. Every COM port has a caller with a carrier on it, so that a
// remote login opens its port.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "door/start/door_start.h"
#include "fuzz/support/com_ports.h"
#include "fuzz/support/fuzz_run.h"

namespace {

constexpr const char* dropFileNames[] = {
    "PCBOARD.SYS", "CALLINFO.BBS", "DORINFO1.DEF", "DOOR.SYS", "GENERIC.SYS", "DOOR32.SYS",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t kind = data[0] % std::size(dropFileNames);
  qvxfuzz::ComLines lines;
  qvxfuzz::FuzzRun run;
  qvxfuzz::ComPorts ports(run.machine(), lines);
  const char* name = dropFileNames[kind];
  run.writeFile(name, std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  const uint16_t code = qvxfuzz::startAndLeave(name, "");
  qvxfuzz::check(code == 0 || code == 1 || code == 2 || code == door::handleNotOpen || code == 9,
                 "the file is read or refused");
  return 0;
}
