// The QVX_ variables of the door's environment: each one the door reads,
// with a line of help, and the few that other programs of the package read
// from the same environment. A QVX_ variable outside both is a mistake (a
// mistyped QVX_COMM1 would leave the caller's port unwired) and the door
// refuses it.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace pc::host {

struct DoorVariable {
  std::string_view name;
  std::string_view help;  // one line for --help; empty for a variable listed elsewhere
};

// Every QVX_ variable the door reads, in the order --help lists them.
extern const DoorVariable doorVariables[];
extern const size_t doorVariableCount;

// What is wrong with the environment's QVX_ variables, as "QVX_COMM1 is not
// a variable of quizdoor; ...", or empty.
std::string unknownVariable(const std::map<std::string, std::string>& environment);

// The --help lines for the variables, each "  NAME  help\n".
std::string variablesHelp();

}  // namespace pc::host
