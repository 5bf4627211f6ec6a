// The sysop's port setting (PORT:a:b) as the door's second argument, for a
// caller on COM1: the first byte says which int 14h drivers are resident
// (bit 0 a FOSSIL driver, bit 1 the "DIGI" driver), the rest is the setting.
#include <cstddef>
#include <cstdint>
#include <string>

#include "door/bbs/door_state.h"
#include "door/serial/serial.h"
#include "fuzz/support/com_ports.h"
#include "fuzz/support/fuzz_run.h"
#include "fuzz/support/visit.h"

namespace {

constexpr uint8_t fossilBit = 1, digiBit = 2;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string option(reinterpret_cast<const char*>(data + 1), size - 1);
  qvxfuzz::ComLines lines;
  qvxfuzz::FuzzRun run;
  qvxfuzz::ComPorts ports(run.machine(), lines, data[0] & fossilBit, data[0] & digiBit);
  run.writeFile("door.sys", qvxfuzz::visitDoorSys(qvxfuzz::Caller::onCom1));
  const uint16_t code = qvxfuzz::startAndLeave("DOOR.SYS", option.c_str());
  qvxfuzz::check(code == 0 || code == 6 || code == 7, "the setting is taken or refused");
  return 0;
}
