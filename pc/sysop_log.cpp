// The sysop's lines on standard error, and the door's log beside them.
#include "pc/sysop_log.h"

#include <errno.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "pc/control_bytes.h"
#include "pc/machine.h"

namespace pc {

SysopLog sysopLog;

namespace {

constexpr mode_t logMode = 0644;  // less the umask
constexpr int tmYearBase = 1900;

void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(size_t(n));
  }
}

// The machine's clock, simulated in tests; the host's before there is one.
DateTime now() {
  if (detail::currentMachine) return detail::currentMachine->clock().localTime();
  timespec moment;
  clock_gettime(CLOCK_REALTIME, &moment);
  tm local{};
  localtime_r(&moment.tv_sec, &local);
  return {.year = local.tm_year + tmYearBase,
          .month = local.tm_mon + 1,
          .day = local.tm_mday,
          .hour = local.tm_hour,
          .minute = local.tm_min,
          .second = local.tm_sec};
}

// One write with O_APPEND: the line lands whole after every line before it,
// whichever process wrote those. A short write is not finished, so that no
// line is ever split; 0, or why the line is not in the log.
int appendLine(const std::string& path, std::string_view line) {
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, logMode);
  if (fd < 0) return errno;
  ssize_t n;
  do {
    n = ::write(fd, line.data(), line.size());
  } while (n < 0 && errno == EINTR);
  int error = n < 0 ? errno : n == ssize_t(line.size()) ? 0 : ENOSPC;
  if (::close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
  return error;
}

// Said once a run, on standard error alone: the door plays on without its log.
void sayLogTrouble(int error) {
  if (sysopLog.troubleSaid) return;
  sysopLog.troubleSaid = true;
  std::string text = std::string(program_invocation_short_name) + ": cannot write the log " +
                     sysopLog.path + ": " + std::strerror(error) + "\n";
  std::fflush(stderr);
  writeAll(STDERR_FILENO, text);
}

}  // namespace

std::string sysopLogPath(const char* setting, const std::string& currentDir) {
  const std::string here = currentDir.empty() ? "" : currentDir + "/";
  if (!setting) return here + defaultLogName;
  const std::string path = setting;
  if (path.empty() || path.front() == '/') return path;
  return here + path;
}

void setSysopLogNode(std::string_view node) {
  std::string kept;
  for (char c : withoutControlBytes(node)) {
    if (c != ' ') kept += c;
  }
  sysopLog.node = kept.empty() ? "-" : kept;
}

std::string logTime(const DateTime& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return text;
}

void appendSysopLog(std::string_view entry) {
  if (sysopLog.path.empty()) return;
  std::string line = logTime(now()) + " node " + sysopLog.node + " pid " + sysopLog.processId +
                     " " + withoutControlBytes(entry) + "\n";
  if (int error = appendLine(sysopLog.path, line)) sayLogTrouble(error);
}

void tellSysop(std::string_view line) {
  std::string text = withoutControlBytes(line);
  std::fflush(stderr);
  writeAll(STDERR_FILENO, text + "\n");
  appendSysopLog("stderr " + text);
}

}  // namespace pc
