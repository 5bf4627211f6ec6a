// qvxcfg: every text option that does not fit its field is cut, as before,
// and said on standard error; texts that fit are written without a word.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "testbed/temp_dir.h"

namespace {

namespace fs = std::filesystem;

class QvxcfgTest : public testing::Test {
 protected:
  std::string read(const std::string& name) {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  int run(const std::string& option, const std::string& value) {
    std::string command = "cd " + dir_ + " && " + QVX_BUILD_DIR + "/qvxcfg qvx.cfg " + option +
                          " '" + value + "' 2>err";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  qvxtest::TempDir scratch_{"qvxcfg"};
  std::string dir_ = scratch_.path();
};

TEST_F(QvxcfgTest, TextLongerThanItsFieldIsCutAndSaid) {
  struct Case {
    const char* option;
    size_t at;
    size_t width;
  };
  const Case cases[] = {
      {"--system", 0, 45},
      {"--bbs", 46, 62},
      {"--sysop", 109, 25},
      {"--bulletin", 135, 38},
      {"--graphic-bulletin", 174, 38},
  };
  for (const Case& c : cases) {
    for (size_t extra : {0, 1, 20}) {
      SCOPED_TRACE(std::string(c.option) + " +" + std::to_string(extra));
      const std::string value(c.width + extra, 'x');
      ASSERT_EQ(run(c.option, value), 0);
      const std::string record = read("qvx.cfg");
      ASSERT_EQ(record.size(), 224u);
      EXPECT_EQ(record.substr(c.at, c.width + 1), std::string(c.width, 'x') + '\0');
      const std::string said =
          extra == 0
              ? ""
              : "qvxcfg: " + std::string(c.option) + " is " + std::to_string(value.size()) +
                    " characters long; only the first " + std::to_string(c.width) + " are kept\n";
      EXPECT_EQ(read("err"), said);
    }
  }
}

}  // namespace
