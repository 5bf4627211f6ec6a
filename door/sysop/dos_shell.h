// The sysop's drop to a command interpreter while the caller waits on line,
// and the library's way to run one program with an argument. Both hand the
// whole screen to the child, stop the clock tick's watches meanwhile and
// take the port and the status line back afterwards.
#pragma once

#include <optional>
#include <string>

namespace door {

// F5: tells the caller, runs the interpreter, tells the caller again.
void sysopShell();

// Runs a program (searched along PATH when the name has no directory) with
// one argument as its command tail and waits for it: its exit code, or -1
// when it cannot be started.
int runProgram(const char* name, const char* argument);

// The steps before a child program: the tick's watches stop, the window
// becomes the whole screen. The interpreter's name, when COMSPEC is set.
std::optional<std::string> shellPrepare();
// The steps after it: the port, the tick and the status line come back.
void shellRestore();

}  // namespace door
