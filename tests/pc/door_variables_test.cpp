// The door's QVX_ variables: a name it does not know, or a QVX_CONSOLE it
// cannot take, is refused before the machine is made; --help lists the
// variables a line each.
#include "pc/host/door_variables.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "pc/host/host_machine.h"

namespace pc::host {
namespace {

using Environment = std::map<std::string, std::string>;

// Makes a machine from a made-up environment map and compares the error text, letter for letter,
// with the one expected. Every VariableCase runs through the one parameterized test, where a
// refusal must also mean that no machine was made. The help text is checked apart from the cases,
// by searching it for the names it must and must not show.
struct VariableCase {
  const char* name;
  Environment environment;
  std::string error;  // empty: taken
};

// googletest finds this by the argument's namespace, so it has to stay in the same namespace as
// the struct. With it a failing case is reported by its name.
void PrintTo(const VariableCase& c, std::ostream* os) {
  *os << c.name;
}

class DoorVariables : public testing::TestWithParam<VariableCase> {};

TEST_P(DoorVariables, UnknownNamesAndConsoleValuesAreRefused) {
  Environment environment = GetParam().environment;
  environment["HOME"] = "/root";  // not the door's, and no QVX_ name
  HostMachine host = makeHostMachine(environment);
  EXPECT_EQ(host.error, GetParam().error);
  // Error and machine exclude each other: an empty expected error demands a machine, any other
  // text demands none.
  EXPECT_EQ(bool(host.machine), GetParam().error.empty());
}

// The lambda at the end turns each name into the end of a test name, so names must be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Environments, DoorVariables,
    testing::Values(
        VariableCase{"Misspelt",
                     {{"QVX_CONSOLE", "none"}, {"QVX_COMM1", "stdio"}},
                     "QVX_COMM1 is not a variable of quizdoor; unset it, or correct its name "
                     "(quizdoor --help lists them)"},
        VariableCase{"LowerCaseIsAnotherName",
                     {{"QVX_CONSOLE", "none"}, {"QVX_Com1", "fd:3"}},
                     "QVX_Com1 is not a variable of quizdoor; unset it, or correct its name "
                     "(quizdoor --help lists them)"},
        VariableCase{"EveryKnownOne",
                     {{"QVX_CONSOLE", "none"},
                      {"QVX_UART", "8250"},
                      {"QVX_FOSSIL", "0"},
                      {"QVX_DIGI", "0"},
                      {"QVX_CHARSET", "utf8"},
                      {"QVX_DROP_FILE", "door.sys"},
                      {"QVX_LOG", "qvx.log"},
                      {"QVX_COM3", ""}},
                     ""},
        VariableCase{"OtherProgramsOfThePackage",
                     {{"QVX_CONSOLE", "none"},
                      {"QVX_PLAYER", "ANN"},
                      {"QVX_PLAY_DIR", "/tmp/p"},
                      {"QVX_SETUP_NO_PAUSE", "1"},
                      {"QVX_MAINTAINER", "x"},
                      {"QVX_FUZZ_SHOW", "1"}},
                     ""},
        VariableCase{"ConsoleOff", {{"QVX_CONSOLE", "off"}}, "QVX_CONSOLE: off: not none or tty"},
        VariableCase{
            "ConsoleInCapitals", {{"QVX_CONSOLE", "NONE"}}, "QVX_CONSOLE: NONE: not none or tty"},
        // A stray COM port keeps its own word.
        VariableCase{"StrayComPort",
                     {{"QVX_CONSOLE", "none"}, {"QVX_COM5", "stdio"}},
                     "QVX_COM5: only QVX_COM1 to QVX_COM4 can be wired"}),
    [](const testing::TestParamInfo<VariableCase>& info) { return std::string(info.param.name); });

TEST(DoorVariablesHelp, ListsEachVariableTheSysopSetsOnALine) {
  // The newline put in front lets a variable on the very first line match the same pattern as the
  // later ones.
  const std::string help = "\n" + variablesHelp();
  for (const char* name : {"QVX_COM1", "QVX_COM2", "QVX_COM3", "QVX_COM4", "QVX_UART", "QVX_FOSSIL",
                           "QVX_DIGI", "QVX_DROP_FILE", "QVX_CHARSET", "QVX_CONSOLE"}) {
    // The newline and two spaces pin the name to the start of a line, and the space after it keeps
    // a longer name from matching.
    EXPECT_NE(help.find("\n  " + std::string(name) + " "), std::string::npos) << name << " in\n"
                                                                              << help;
  }
  EXPECT_EQ(help.find("QVX_PLAYER"), std::string::npos) << "not the door's";
}

}  // namespace
}  // namespace pc::host
