// Loading and saving qvx.cfg for quizsetup.
#include "setup/config_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace setup {
namespace {

std::optional<QuizConfig> readConfig(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return std::nullopt;
  std::array<uint8_t, configSize> record{};
  size_t got = 0;
  while (got < record.size()) {
    ssize_t n = ::read(fd, record.data() + got, record.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += size_t(n);
  }
  ::close(fd);
  return decodeConfig(std::span(record.data(), got));
}

bool writeAll(int fd, const uint8_t* bytes, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= size_t(n);
  }
  return true;
}

}  // namespace

QuizConfig loadConfig(const std::optional<std::string>& path) {
  if (path) {
    if (std::optional<QuizConfig> c = readConfig(*path)) return *c;
  }
  if (std::optional<QuizConfig> c = readConfig(defaultConfigPath)) return *c;
  return QuizConfig{};
}

bool saveConfig(const std::string& path, QuizConfig config) {
  std::memset(config.reserved, 0, sizeof config.reserved);
  const std::array<uint8_t, configSize> record = encodeConfig(config);
  // Written beside the old file and renamed over it, so a failed write
  // leaves the old record as it was.
  const std::string temporary = path + ".new";
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) return false;
  bool written = writeAll(fd, record.data(), record.size());
  written = ::close(fd) == 0 && written;
  if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace setup
