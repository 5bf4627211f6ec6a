// DOS load and execute on the machine's side: the PATH search and the
// console lent to the child, over a host that records what it is asked.
#include "pc/child_programs.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "tests/pc/fakes.h"

namespace {

// A console that counts its suspensions and says whether it has a terminal.
class LendingConsole : public pc_test::FakeConsole {
 public:
  explicit LendingConsole(int fd) : fd_(fd) {}
  int pollFd() const override { return fd_; }
  void suspend() override { ++suspended; }
  void resume() override { --suspended; }
  int suspended = 0;

 private:
  int fd_;
};

struct Started {
  std::string file;
  std::vector<std::string> args;
  bool quiet;
  int suspendedMeanwhile;
};

// Files that exist, and what each run saw.
class RecordingPrograms : public pc::ChildPrograms {
 public:
  RecordingPrograms(std::set<std::string> files, const LendingConsole*& console,
                    std::vector<Started>& runs)
      : files_(std::move(files)), console_(console), runs_(runs) {}
  bool runnable(const std::string& file) override {
    looked.push_back(file);
    return files_.count(file) > 0;
  }
  int run(const std::string& file, const std::vector<std::string>& args, bool quiet) override {
    runs_.push_back({file, args, quiet, console_->suspended});
    return exitCode;
  }
  std::vector<std::string> looked;
  static constexpr int exitCode = 3;

 private:
  std::set<std::string> files_;
  const LendingConsole*& console_;
  std::vector<Started>& runs_;
};

struct Pc {
  const LendingConsole* console = nullptr;
  RecordingPrograms* programs = nullptr;
  std::vector<Started> runs;
  std::unique_ptr<pc::Machine> machine;

  Pc(std::set<std::string> files, std::map<std::string, std::string> environment, int consoleFd,
     bool withPrograms = true) {
    pc::MachineOptions options;
    auto ownedConsole = std::make_unique<LendingConsole>(consoleFd);
    console = ownedConsole.get();
    options.console = std::move(ownedConsole);
    options.environment = std::move(environment);
    if (withPrograms) {
      auto owned = std::make_unique<RecordingPrograms>(std::move(files), console, runs);
      programs = owned.get();
      options.childPrograms = std::move(owned);
    }
    machine = std::make_unique<pc::Machine>(std::move(options));
  }
};

struct SearchCase {
  const char* name;
  const char* path;
  std::set<std::string> files;
  std::optional<std::string> found;
  std::vector<std::string> looked;
};

class ProgramSearch : public testing::TestWithParam<SearchCase> {};

TEST_P(ProgramSearch, FindsTheFirstRunnableFileAlongPath) {
  const SearchCase& c = GetParam();
  Pc pc(c.files, {{"PATH", c.path}}, -1);
  EXPECT_EQ(pc::findProgram(c.name), c.found);
  EXPECT_EQ(pc.programs->looked, c.looked);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ProgramSearch,
    testing::Values(
        SearchCase{"tool", "/a:/b:/c", {"/b/tool", "/c/tool"}, "/b/tool", {"/a/tool", "/b/tool"}},
        SearchCase{"tool", "/a::/b", {"./tool"}, "./tool", {"/a/tool", "./tool"}},
        SearchCase{"tool", "/a:/b", {}, std::nullopt, {"/a/tool", "/b/tool"}},
        SearchCase{"/x/tool", "/a", {}, "/x/tool", {}},
        SearchCase{"", "/a", {"/a/"}, std::nullopt, {}}));

TEST(LoadAndExecute, LendsTheConsoleToTheChildAndHandsBackItsExitCode) {
  struct Case {
    int consoleFd;
    bool quiet;
  };
  for (Case c : {Case{-1, true}, Case{0, false}}) {
    Pc pc({}, {}, c.consoleFd);
    EXPECT_EQ(pc::loadAndExecute("/bin/tool", {"tool", "an argument"}),
              RecordingPrograms::exitCode);
    ASSERT_EQ(pc.runs.size(), 1u);
    EXPECT_EQ(pc.runs[0].file, "/bin/tool");
    EXPECT_EQ(pc.runs[0].args, (std::vector<std::string>{"tool", "an argument"}));
    EXPECT_EQ(pc.runs[0].quiet, c.quiet) << "console fd " << c.consoleFd;
    EXPECT_EQ(pc.runs[0].suspendedMeanwhile, 1);
    EXPECT_EQ(pc.console->suspended, 0);
  }
}

TEST(LoadAndExecute, AMachineWithoutAHostForChildrenStartsNothing) {
  Pc pc({}, {{"PATH", "/bin"}}, 0, false);
  EXPECT_EQ(pc::findProgram("sh"), std::nullopt);
  EXPECT_EQ(pc::loadAndExecute("/bin/sh", {"sh"}), -1);
  EXPECT_EQ(pc.console->suspended, 0);
}

}  // namespace
