// The run time's exit: the atExit list and the unwinding to runProgram.
#include "pc/program.h"

#include <vector>

namespace pc {
namespace {

std::vector<std::function<void()>>& exitFunctions() {
  static std::vector<std::function<void()>> functions;
  return functions;
}

// Each function is taken off the list before it runs, so that one that ends
// the program again, or registers another, never runs anything twice.
void runExitFunctions() {
  auto& functions = exitFunctions();
  while (!functions.empty()) {
    std::function<void()> fn = std::move(functions.back());
    functions.pop_back();
    fn();
  }
}

}  // namespace

void atExit(std::function<void()> fn) {
  exitFunctions().push_back(std::move(fn));
}

void exit(int code) {
  runExitFunctions();
  throw ProgramExit{code};
}

int runProgram(const std::function<int()>& main) {
  try {
    int code = main();
    runExitFunctions();
    return code;
  } catch (ProgramExit& e) {
    return e.code;
  }
}

}  // namespace pc
