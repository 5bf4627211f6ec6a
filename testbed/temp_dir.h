// A scratch directory for a test: made fresh under $TMPDIR (or /tmp when
// that is not set) and removed with everything in it when the object goes.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace qvxtest {

class TempDir {
 public:
  // The directory's name starts with the prefix; throws when it cannot be
  // made.
  explicit TempDir(std::string_view prefix = "qvxtest");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The path of a file in the directory.
  std::string file(std::string_view name) const { return (path_ / name).string(); }

  // Where new scratch directories go: $TMPDIR, or /tmp.
  static std::filesystem::path parent();

 private:
  std::filesystem::path path_;
};

}  // namespace qvxtest
