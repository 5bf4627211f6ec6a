// The run time's program exit: functions registered with atExit run, last
// registered first, when the program ends by exit or by returning from its
// main function. exit unwinds to runProgram, which hands back the code, so
// that a program can run inside a test as well as in a process. The list
// belongs to the current machine, so a new machine starts with none.
#pragma once

#include <functional>
#include <vector>

namespace pc {

struct ProgramExit {
  int code;
};

// The functions registered with atExit, held by the machine.
class ExitList {
 public:
  void add(std::function<void()> fn) { functions_.push_back(std::move(fn)); }
  // Runs them, last registered first.
  void run();

 private:
  std::vector<std::function<void()>> functions_;
};

void atExit(std::function<void()> fn);
[[noreturn]] void exit(int code);
// Runs a program's main function to its end and returns its exit code.
int runProgram(const std::function<int()>& main);

}  // namespace pc
