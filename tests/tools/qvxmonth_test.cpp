/*
 * Runs the built qvxmonth program in a scratch directory on score files made byte by byte, then
 * checks its exit status, its messages and the files it leaves. The first record of the score file
 * counts as the leader: its bytes become the winner file, and its date names the archive the
 * scores move to. The other tests cover runs that must change nothing and the choice of an archive
 * name.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "testbed/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// A 41-byte score record; the name field gets bytes behind its NUL.
std::string record(const std::string& name, const std::string& date, int total) {
  // Each replace swaps equal lengths, so the record stays 41 bytes. A name of up to 22 characters
  // keeps the three extra bytes clear of the date at 26.
  std::string r(41, '\0');
  r.replace(0, name.size(), name);
  r.replace(name.size() + 1, 3, "xyz");  // bytes behind the NUL travel with it
  r.replace(26, date.size(), date);
  // The total is stored low byte first at 35 to 38: 900 is 384h, so the bytes are 84h, 03h, 0 and
  // 0.
  for (int i = 0; i < 4; ++i) r[size_t(35 + i)] = char((total >> (8 * i)) & 0xFF);
  r[39] = 21;
  return r;
}

class QvxmonthTest : public testing::Test {
 protected:
  void write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ + "/" + name, std::ios::binary) << bytes;
  }
  std::string read(const std::string& name) {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  int run() {
    std::string command = "cd " + dir_ + " && " + QVX_BUILD_DIR + "/qvxmonth >out 2>err";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  qvxtest::TempDir scratch_{"qvxmonth"};
  std::string dir_ = scratch_.path();
};

TEST_F(QvxmonthTest, LeaderBecomesLastMonthsWinnerAndTheScoresMoveAside) {
  const std::string scores = record("ANN LEE", "11/30/26", 900) + record("BOB", "11/02/26", 300) +
                             record("CY", "10/01/26", 10);
  write("qvx.scr", scores);
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(read("qvx.lms"), scores.substr(0, 41));
  // The leader's date, 11/30/26, gives 2026-11; the October record goes into the same archive.
  EXPECT_EQ(read("qvx-2026-11.scr"), scores);
  EXPECT_FALSE(fs::exists(dir_ + "/qvx.scr"));
  EXPECT_NE(read("out").find("ANN LEE with 900"), std::string::npos);

  // A second run finds no scores: the winner stays.
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(read("qvx.lms"), scores.substr(0, 41));
  EXPECT_NE(read("out").find("nothing changed"), std::string::npos);
}

TEST_F(QvxmonthTest, WithoutTheDoorsLockNothingChanges) {
  const std::string scores = record("ANN LEE", "11/30/26", 900);
  write("qvx.scr", scores);
  fs::create_directory(dir_ + "/qvx.scr.lck");  // no lock file can be made
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(read("qvx.scr"), scores);
  EXPECT_FALSE(fs::exists(dir_ + "/qvx.lms"));
  EXPECT_NE(read("err").find("nothing changed"), std::string::npos);
}

TEST_F(QvxmonthTest, WithoutScoresNothingChanges) {
  // The empty string stands for no file at all and has to come first, since both passes share one
  // directory and the second leaves its file there.
  for (const std::string& file : {std::string(), std::string("NO")}) {
    SCOPED_TRACE(file.size());
    if (!file.empty()) write("qvx.scr", file);  // shorter than one record
    ASSERT_EQ(run(), 0);
    EXPECT_FALSE(fs::exists(dir_ + "/qvx.lms"));
    EXPECT_NE(read("out").find("nothing changed"), std::string::npos);
    EXPECT_EQ(fs::exists(dir_ + "/qvx.scr"), !file.empty());
  }
}

TEST_F(QvxmonthTest, AnArchiveOfTheSameMonthIsNeverOverwritten) {
  write("qvx-2026-11.scr", "older");
  // The upper-case name must be found as well, and with 2026-11 already taken the archive gets
  // "-2".
  write("QVX.SCR", record("ANN", "11/30/26", 5));
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(read("qvx-2026-11.scr"), "older");
  EXPECT_EQ(read("qvx-2026-11-2.scr"), record("ANN", "11/30/26", 5));
}

TEST_F(QvxmonthTest, LeaderWithoutADateIsFiledByTheClock) {
  write("qvx.scr", record("ANN", "", 5));
  ASSERT_EQ(run(), 0);
  int archives = 0;
  for (const auto& entry : fs::directory_iterator(dir_)) {
    std::string name = entry.path().filename();
    // The month depends on the day the test runs, so only the prefix and length are checked:
    // "qvx-2026-11.scr" has 15 characters.
    if (name.rfind("qvx-", 0) == 0 && name.size() == 15) ++archives;
  }
  EXPECT_EQ(archives, 1);
}

}  // namespace
