// The sysop's lines on standard error.
#include "pc/sysop_log.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace pc {
namespace {

void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(size_t(n));
  }
}

}  // namespace

void tellSysop(std::string_view line) {
  std::string text(line);
  text += '\n';
  std::fflush(stderr);
  writeAll(STDERR_FILENO, text);
}

}  // namespace pc
