// The tests' scratch directory: where it is made and that it goes.
#include "testbed/temp_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace qvxtest {
namespace {

namespace fs = std::filesystem;

// Sets TMPDIR (or removes it, for nothing) for the object's lifetime.
class TmpdirSetting {
 public:
  // The old value is copied before setenv or unsetenv runs, because a change of the environment
  // may invalidate the pointer getenv gave.
  explicit TmpdirSetting(const std::optional<std::string>& value) {
    if (const char* old = getenv("TMPDIR")) old_ = old;
    if (value) {
      setenv("TMPDIR", value->c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }
  // Unset and empty are told apart: nothing in old_ removes the variable again, while an empty old
  // value is put back as empty.
  ~TmpdirSetting() {
    if (old_) {
      setenv("TMPDIR", old_->c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }

 private:
  std::optional<std::string> old_;
};

TEST(TempDir, IsMadeUnderTmpdirOrTmpAndRemovedWithItsFiles) {
  // Made before any case changes TMPDIR and kept through the loop, so it can be the parent in the
  // first case.
  TempDir outer("qvxouter");
  struct Case {
    const char* what;
    std::optional<std::string> tmpdir;
    fs::path parent;
  };
  const Case cases[] = {
      {"TMPDIR set", outer.path().string(), outer.path()},
      {"TMPDIR empty", std::string(), "/tmp"},
      {"TMPDIR unset", std::nullopt, "/tmp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TmpdirSetting setting(c.tmpdir);
    fs::path made;
    {
      TempDir dir("qvxcase");
      // The copied path outlives dir, whose destructor runs at the inner brace, and is still there
      // for the check after it.
      made = dir.path();
      EXPECT_EQ(made.parent_path(), c.parent);
      EXPECT_EQ(made.filename().string().rfind("qvxcase-", 0), 0u) << made;
      ASSERT_TRUE(fs::is_directory(made));
      fs::create_directory(made / "sub");
      // The unnamed stream closes at the end of this statement, so the file is written out before
      // it is looked for.
      std::ofstream(dir.file("sub/file")) << "bytes";
      ASSERT_TRUE(fs::exists(made / "sub/file"));
    }
    EXPECT_FALSE(fs::exists(made));
  }
}

TEST(TempDir, TwoAreNeverTheSame) {
  TempDir first, second;
  EXPECT_NE(first.path(), second.path());
}

TEST(TempDir, ThrowsWhenTheDirectoryCannotBeMade) {
  TmpdirSetting setting(std::string("/nonexistent/qvx"));
  EXPECT_THROW(TempDir dir, std::system_error);
}

}  // namespace
}  // namespace qvxtest
