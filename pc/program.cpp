// The run time's exit: the atExit list and the unwinding to runProgram.
#include "pc/program.h"

#include "pc/machine.h"

namespace pc {
namespace {

void runExitFunctions() {
  machine().exitList().run();
}

}  // namespace

// Each function is taken off the list before it runs, so that one that ends
// the program again, or registers another, never runs anything twice.
void ExitList::run() {
  while (!functions_.empty()) {
    std::function<void()> fn = std::move(functions_.back());
    functions_.pop_back();
    fn();
  }
}

void atExit(std::function<void()> fn) {
  machine().exitList().add(std::move(fn));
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
