// The setup program's console on the Linux terminal or, when standard input
// is no terminal, on plain bytes, so that a script can drive the program
// through a pipe.
#pragma once

#include <memory>

#include "setup/console.h"

namespace setup {

struct ConsoleOptions {
  bool skipPauses = false;
};

// The console on standard input and output. A terminal on standard input is
// put back into its own mode whenever the program ends, signals included.
std::unique_ptr<Console> makeStdioConsole(const ConsoleOptions& options);

}  // namespace setup
