// DOS load and execute: a child program runs with the console lent to it and
// the door waits for it. The machine finds the program along the DOS PATH;
// the host's ChildPrograms (pc/host/) starts it. A machine without one runs
// nothing.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pc {

class ChildPrograms {
 public:
  virtual ~ChildPrograms() = default;
  // Whether the file is there and may be run.
  virtual bool runnable(const std::string& file) = 0;
  // Runs the file with its arguments and waits for it: the exit code (128 +
  // the signal for a child killed by one), or -1 when it could not be
  // started. When quiet, its standard streams lead nowhere.
  virtual int run(const std::string& file, const std::vector<std::string>& args, bool quiet) = 0;
};

// The program's file: a name with a directory as it is, else the first
// runnable file of that name along the DOS environment's PATH.
std::optional<std::string> findProgram(const std::string& name);

// Runs the file with its arguments (the first is the program's own name) and
// waits for it, the console suspended meanwhile, once the lines have been
// handed what the devices held (Machine::handOver); the exit code, or -1
// when it could not be started. A headless console has no terminal to lend the
// child, whose standard streams then lead nowhere (they may be the caller's
// line).
int loadAndExecute(const std::string& file, const std::vector<std::string>& args);

}  // namespace pc
