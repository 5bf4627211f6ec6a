// A drop file through doorStart and doorShutdown: the first byte picks the
// name the configuration gives (and with it the reader), the rest are the
// file's bytes. Every COM port has a caller with a carrier on it, so that a
// remote login opens its port.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "door/bbs/door_start.h"
#include "door/bbs/door_state.h"
#include "door/terminal/output.h"
#include "fuzz/support/fuzz_run.h"
#include "pc/host/line_config.h"
#include "pc/scripted_line.h"
#include "pc/uart.h"

namespace {

constexpr const char* dropFileNames[] = {
    "PCBOARD.SYS", "CALLINFO.BBS", "DORINFO1.DEF", "DOOR.SYS", "GENERIC.SYS",
};
constexpr size_t pathSize = 64;

// An older-layout PCBOARD.SYS whose "seconds allowed" real does not fit a
// long overflows its conversion (being mended on its own).
bool hugeSecondsAllowed(const uint8_t* file, size_t size) {
  constexpr size_t olderSize = 128, newerMark = 114, secondsExponent = 79;
  constexpr uint8_t firstTooBig = 192;  // 2^63 and up
  return size >= olderSize && file[newerMark] != ':' && file[secondsExponent] >= firstTooBig;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  qvxfuzz::FuzzRun run;
  std::array<pc::ScriptedLine, pc::host::comResources.size()> lines;
  std::array<std::unique_ptr<pc::Uart>, pc::host::comResources.size()> uarts;
  for (size_t i = 0; i < uarts.size(); ++i) {
    const auto& com = pc::host::comResources[i];
    uarts[i] = std::make_unique<pc::Uart>(run.machine(), com.base, com.irq, &lines[i]);
  }
  const size_t kind = data[0] % std::size(dropFileNames);
  if (qvxfuzz::knownFault(kind == 0 && hugeSecondsAllowed(data + 1, size - 1))) return 0;
  const char* name = dropFileNames[kind];
  run.writeFile(name, std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  char path[pathSize] = {};
  std::strncpy(path, name, pathSize - 1);
  if (door::doorStart(path, "") == 0) {
    door::doorPrint("Hello\r\n");
    door::doorShutdown();
  }
  return 0;
}
