// The run time's program exit: functions registered with atExit run, last
// registered first, when the program ends by exit or by returning from its
// main function. exit unwinds to runProgram, which hands back the code, so
// that a program can run inside a test as well as in a process.
#pragma once

#include <functional>

namespace pc {

struct ProgramExit {
  int code;
};

void atExit(std::function<void()> fn);
[[noreturn]] void exit(int code);
// Runs a program's main function to its end and returns its exit code.
int runProgram(const std::function<int()>& main);

}  // namespace pc
