// The sysop's port setting (PORT:a:b) as the door's second argument.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "door/serial/serial.h"
#include "fuzz/support/fuzz_run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qvxfuzz::FuzzRun run;
  const std::string option(reinterpret_cast<const char*>(data), size);
  const uint16_t code = door::parsePortSetting(option.c_str());
  qvxfuzz::check(code == 0 || code == 6 || code == 7, "the setting is taken or refused");
  return 0;
}
