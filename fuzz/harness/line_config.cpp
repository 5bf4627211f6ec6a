// The environment's wiring of the COM ports: one NAME=VALUE a line, read as
// the door reads its environment. Only the text is read, nothing is opened.
#include "pc/host/line_config.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "fuzz/support/fuzz_run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::map<std::string, std::string> environment;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    const size_t eq = line.find('=');
    if (eq != std::string_view::npos) {
      environment[std::string(line.substr(0, eq))] = std::string(line.substr(eq + 1));
    }
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  std::string error;
  const pc::host::LineWiring wiring = pc::host::parseLineWiring(environment, error);
  pc::host::wiredToStdio(environment);
  // A refusal names the variable at fault.
  qvxfuzz::check(error.empty() || error.starts_with("QVX_"), "the error names its variable");
  if (!error.empty()) return 0;
  for (const pc::host::LineSetting& setting : wiring.com) {
    using pc::host::LineKind;
    const bool onFd = setting.kind == LineKind::telnetFd || setting.kind == LineKind::rawFd;
    qvxfuzz::check(!onFd || setting.fd >= 0, "a descriptor line has a descriptor");
    qvxfuzz::check(setting.kind != LineKind::tty || !setting.path.empty(),
                   "a device line has a path");
    qvxfuzz::check(setting.kind != LineKind::listen || !setting.host.empty(),
                   "a listener has a host");
  }
  return 0;
}
