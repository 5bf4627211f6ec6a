// Every program answers --version and --help alone on standard output with
// exit status 0; with anything beside them, the command line means what it
// always meant.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "testbed/temp_dir.h"

namespace {

constexpr const char* programs[] = {"quizdoor", "quizsetup", "quizbank",
                                    "qvxmonth", "qvxcfg",    "quizdoor-dir"};

class ProgramInfoTest : public testing::Test {
 protected:
  std::string read(const std::string& name) {
    std::ifstream in(scratch_.file(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The program run in the scratch directory with its input closed.
  int run(const std::string& program, const std::string& args) {
    std::string command = "cd " + scratch_.path().string() + " && QVX_CONSOLE=none " +
                          QVX_BUILD_DIR + "/" + program + " " + args + " </dev/null >out 2>err";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  qvxtest::TempDir scratch_{"qvxinfo"};
};

TEST_F(ProgramInfoTest, VersionAloneIsTheNameAndTheProjectsVersion) {
  for (const char* program : programs) {
    SCOPED_TRACE(program);
    EXPECT_EQ(run(program, "--version"), 0);
    EXPECT_EQ(read("out"), std::string(program) + " " + QVX_VERSION + "\n");
    EXPECT_EQ(read("err"), "");
  }
}

TEST_F(ProgramInfoTest, HelpAloneIsTheUsageOnStandardOutput) {
  for (const char* program : programs) {
    SCOPED_TRACE(program);
    EXPECT_EQ(run(program, "--help"), 0);
    EXPECT_EQ(read("out").rfind(std::string("usage: ") + program + " ", 0), 0u) << read("out");
    EXPECT_EQ(read("out").back(), '\n');
    EXPECT_EQ(read("err"), "");
  }
}

// The door takes a first argument of another shape as its configuration's
// path, and --version with a port setting behind it is such a path.
TEST_F(ProgramInfoTest, DoorWithMoreArgumentsOpensTheConfigurationAsBefore) {
  for (const char* args : {"--version PORT:3F8:4", "--help PORT:F:1", "--versions"}) {
    SCOPED_TRACE(args);
    EXPECT_EQ(run("quizdoor", args), 1);
    const std::string first = std::string(args).substr(0, std::string(args).find(' '));
    EXPECT_NE((read("out") + read("err")).find("ERROR opening " + first), std::string::npos)
        << read("out") << read("err");
  }
}

}  // namespace
