#include "pc/child_programs.h"

#include "pc/machine.h"

namespace pc {
namespace {

constexpr const char* defaultPath = "/usr/local/bin:/usr/bin:/bin";
constexpr int notStarted = -1;

bool consoleHeadless() {
  return machine().console().pollFd() < 0;
}

}  // namespace

std::optional<std::string> findProgram(const std::string& name) {
  ChildPrograms* programs = machine().childPrograms();
  if (name.empty() || !programs) return std::nullopt;
  if (name.find('/') != std::string::npos) return name;
  std::string path = machine().dos().getenv("PATH").value_or(defaultPath);
  size_t start = 0;
  for (;;) {
    size_t end = path.find(':', start);
    std::string dir = path.substr(start, end == std::string::npos ? end : end - start);
    std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
    if (programs->runnable(candidate)) return candidate;
    if (end == std::string::npos) return std::nullopt;
    start = end + 1;
  }
}

int loadAndExecute(const std::string& file, const std::vector<std::string>& args) {
  ChildPrograms* programs = machine().childPrograms();
  if (!programs) return notStarted;
  bool quiet = consoleHeadless();
  machine().handOver();  // the caller has everything sent so far before the child runs
  machine().console().suspend();
  int result = programs->run(file, args, quiet);
  machine().console().resume();
  return result;
}

}  // namespace pc
