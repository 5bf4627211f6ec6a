// How the machine of the real process chooses its console, and how it reads
// its environment.
#include "pc/host/host_machine.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "pc/host/terminal_size.h"

namespace pc::host {
namespace {

struct ChoiceCase {
  const char* setting;  // QVX_CONSOLE, nullptr for unset
  bool stdinTty, stdoutTty;
  ConsoleChoice choice;
};

void PrintTo(const ChoiceCase& c, std::ostream* os) {
  *os << "QVX_CONSOLE=" << (c.setting ? c.setting : "(unset)") << (c.stdinTty ? " stdin" : "")
      << (c.stdoutTty ? " stdout" : "");
}

class ConsoleChoices : public testing::TestWithParam<ChoiceCase> {};

TEST_P(ConsoleChoices, FollowTheSettingAndTheStreams) {
  const ChoiceCase& c = GetParam();
  std::map<std::string, std::string> environment = {{"HOME", "/root"}};
  if (c.setting) environment["QVX_CONSOLE"] = c.setting;
  EXPECT_EQ(chooseConsole(environment, c.stdinTty, c.stdoutTty), c.choice);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, ConsoleChoices,
    testing::Values(ChoiceCase{nullptr, true, true, ConsoleChoice::standardStreams},
                    ChoiceCase{nullptr, false, true, ConsoleChoice::headless},
                    ChoiceCase{nullptr, true, false, ConsoleChoice::headless},
                    ChoiceCase{nullptr, false, false, ConsoleChoice::headless},
                    ChoiceCase{"none", true, true, ConsoleChoice::headless},
                    ChoiceCase{"tty", false, false, ConsoleChoice::controllingTerminal},
                    ChoiceCase{"tty", true, true, ConsoleChoice::controllingTerminal},
                    ChoiceCase{"", true, true, ConsoleChoice::standardStreams}));

TEST(HostEnvironment, EntriesSplitAtTheFirstEquals) {
  std::vector<std::string> texts = {"A=1", "B=x=y", "NOEQUALS", "C="};
  std::vector<char*> entries;
  for (std::string& t : texts) entries.push_back(t.data());
  entries.push_back(nullptr);
  std::map<std::string, std::string> expected = {{"A", "1"}, {"B", "x=y"}, {"C", ""}};
  EXPECT_EQ(environmentOf(entries.data()), expected);
}

}  // namespace
}  // namespace pc::host

namespace pc::host {
namespace {

TEST(SmallTerminal, IsNamedWithWhatWillNotShow) {
  struct Case {
    int rows, columns;
    std::string warning;
  };
  const std::string rest = ", smaller than the local screen's 80x25, so ";
  const std::string todo = " will not show; make the terminal at least 80 columns by 25 rows";
  const Case cases[] = {
      {25, 80, ""},
      {50, 132, ""},
      {24, 80,
       "quizdoor: the terminal is 80x24" + rest + "the status line's last row (ALT-H=Help)" + todo},
      {25, 79, "quizdoor: the terminal is 79x25" + rest + "the screen's right-hand columns" + todo},
      {24, 40,
       "quizdoor: the terminal is 40x24" + rest +
           "the status line's last row (ALT-H=Help) and the screen's right-hand columns" + todo},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(smallTerminalWarning(c.rows, c.columns), c.warning) << c.columns << "x" << c.rows;
  }
}

}  // namespace
}  // namespace pc::host
