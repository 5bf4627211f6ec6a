// quizdoor-dir: a door directory from the data, its qvx.cfg the one qvxcfg
// writes from the same options; a directory with a score file is refused.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testbed/temp_dir.h"

namespace {

namespace fs = std::filesystem;

const fs::path buildData = fs::path(QVX_BUILD_DIR) / "data";

class DoorDirTest : public testing::Test {
 protected:
  static std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void write(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
  }
  int run(const std::string& program, const std::string& args) {
    std::string command = std::string(QVX_BUILD_DIR) + "/" + program + " " + args + " >" +
                          scratch_.file("out") + " 2>" + scratch_.file("err");
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // The record qvxcfg writes from the options.
  std::string qvxcfg(const std::string& options) {
    EXPECT_EQ(run("qvxcfg", scratch_.file("expected.cfg") + " " + options), 0);
    return read(scratch_.file("expected.cfg"));
  }
  static std::vector<std::string> names(const fs::path& dir) {
    std::vector<std::string> all;
    for (const auto& entry : fs::directory_iterator(dir)) all.push_back(entry.path().filename());
    std::sort(all.begin(), all.end());
    return all;
  }
  qvxtest::TempDir scratch_{"qvxdir"};
  fs::path door_ = scratch_.path() / "boards" / "node1";
};

TEST_F(DoorDirTest, DirectoryHoldsTheDataAnEmptyPlayLogAndTheConfiguration) {
  struct Case {
    const char* options;  // for quizdoor-dir
    const char* record;   // the qvxcfg options of the same record
  };
  const Case cases[] = {
      {"", "--system DOOR.SYS --rounds 3 --top 10"},
      {"--bbs 'My BBS' --sysop 'Sam Sysop' --rounds 5",
       "--system DOOR.SYS --bbs 'My BBS' --sysop 'Sam Sysop' --rounds 5 --top 10"},
      {"--system /bbs/n1/DOOR32.SYS --bulletin blt3 --graphic-bulletin blt3g --top 20",
       "--system /bbs/n1/DOOR32.SYS --bulletin blt3 --graphic-bulletin blt3g --rounds 3 --top 20"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    fs::remove_all(door_);
    ASSERT_EQ(run("quizdoor-dir", door_.string() + " " + c.options), 0)
        << read(scratch_.file("err"));
    std::vector<std::string> expected = names(buildData);
    for (const char* made : {"qvx.cfg", "qvx.usr"}) expected.push_back(made);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names(door_), expected);
    for (const auto& entry : fs::directory_iterator(buildData)) {
      EXPECT_EQ(read(door_ / entry.path().filename()), read(entry.path())) << entry.path();
    }
    EXPECT_EQ(fs::file_size(door_ / "qvx.usr"), 0u);
    EXPECT_EQ(read(door_ / "qvx.cfg"), qvxcfg(c.record));
  }
}

TEST_F(DoorDirTest, DirectoryWithAScoreFileIsRefusedAndLeftAsItWas) {
  fs::create_directories(door_);
  write(door_ / "qvx.scr", "scores");
  write(door_ / "qvx.cfg", "old");
  EXPECT_EQ(run("quizdoor-dir", door_.string() + " --bbs New"), 1);
  EXPECT_NE(read(scratch_.file("err")).find("qvx.scr exists"), std::string::npos)
      << read(scratch_.file("err"));
  EXPECT_EQ(names(door_), (std::vector<std::string>{"qvx.cfg", "qvx.scr"}));
  EXPECT_EQ(read(door_ / "qvx.cfg"), "old");
  EXPECT_EQ(read(door_ / "qvx.scr"), "scores");
}

TEST_F(DoorDirTest, PlayLogIsKeptAndTheConfigurationUnlessOptionsAreGiven) {
  fs::create_directories(door_);
  write(door_ / "qvx.usr", "a day's log");
  write(door_ / "qvx.cfg", "the sysop's own");
  ASSERT_EQ(run("quizdoor-dir", door_.string()), 0);
  EXPECT_EQ(read(door_ / "qvx.usr"), "a day's log");
  EXPECT_EQ(read(door_ / "qvx.cfg"), "the sysop's own");
  ASSERT_EQ(run("quizdoor-dir", door_.string() + " --top 5"), 0);
  EXPECT_EQ(read(door_ / "qvx.usr"), "a day's log");
  EXPECT_EQ(read(door_ / "qvx.cfg"), qvxcfg("--system DOOR.SYS --rounds 3 --top 5"));
}

TEST_F(DoorDirTest, DataIsTakenFromTheNamedDirectoryWhenItHoldsTheInstructions) {
  const fs::path data = scratch_.path() / "data";
  fs::create_directories(data);
  write(data / "qvx.ins", "instructions");
  write(data / "category.ans", "menu");
  write(data / "only.dat", "bank");
  ASSERT_EQ(run("quizdoor-dir", door_.string() + " --data " + data.string()), 0);
  EXPECT_EQ(names(door_), (std::vector<std::string>{"category.ans", "only.dat", "qvx.cfg",
                                                    "qvx.ins", "qvx.usr"}));
  EXPECT_EQ(read(door_ / "only.dat"), "bank");

  fs::remove(data / "qvx.ins");
  fs::remove_all(door_);
  EXPECT_EQ(run("quizdoor-dir", door_.string() + " --data " + data.string()), 1);
  EXPECT_NE(read(scratch_.file("err")).find("no door data"), std::string::npos);
  EXPECT_FALSE(fs::exists(door_));
}

TEST_F(DoorDirTest, UsageErrorsExitTwo) {
  for (const char* args : {"", "dir --rounds", "dir --colour red"}) {
    SCOPED_TRACE(args);
    EXPECT_EQ(run("quizdoor-dir", args), 2);
    EXPECT_EQ(read(scratch_.file("err")).rfind("usage: quizdoor-dir", 0), 0u);
  }
}

}  // namespace
