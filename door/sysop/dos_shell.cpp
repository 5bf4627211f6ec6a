// The DOS shell and running one program, with the door's state kept around them.
#include "door/sysop/dos_shell.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include "door/bbs/door_state.h"
#include "door/serial/uart_driver.h"
#include "door/sysop/status_line.h"
#include "door/terminal/caller_output.h"
#include "door/terminal/local_screen.h"
#include "pc/machine.h"

namespace door {
namespace {

constexpr const char* defaultPath = "/usr/local/bin:/usr/bin:/bin";

// A console with nothing to wait on has no terminal to lend the child.
bool consoleHeadless() {
  return pc::machine().console().pollFd() < 0;
}

// The program's file: a name with a directory as it is, else the first
// executable of that name along the DOS environment's PATH.
std::optional<std::string> findProgram(const std::string& name) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string::npos) return name;
  std::string path = pc::machine().dos().getenv("PATH").value_or(defaultPath);
  size_t start = 0;
  for (;;) {
    size_t end = path.find(':', start);
    std::string dir = path.substr(start, end == std::string::npos ? end : end - start);
    std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    if (end == std::string::npos) return std::nullopt;
    start = end + 1;
  }
}

// Closes a descriptor when the scope ends.
struct FdGuard {
  int fd;
  ~FdGuard() {
    if (fd >= 0) close(fd);
  }
};

// Load and execute: runs the file with its arguments and waits for it. The
// exit code (128 + the signal for a child killed by one), or -1 when it
// could not be started. A close-on-exec pipe tells a failed exec from a
// program that ran and failed.
int loadAndExecute(const std::string& file, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  bool quiet = consoleHeadless();

  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return -1;
  FdGuard readEnd{report[0]};
  FdGuard writeEnd{report[1]};

  pc::machine().console().suspend();
  pid_t pid = fork();
  if (pid == 0) {
    // Without a terminal the standard streams may be the caller's line.
    if (quiet) {
      int null = open("/dev/null", O_RDWR);
      if (null >= 0) {
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        if (null > 2) close(null);
      }
    }
    execv(file.c_str(), argv.data());
    int err = errno;
    ssize_t ignored = write(report[1], &err, sizeof err);
    (void)ignored;
    _exit(127);
  }
  close(writeEnd.fd);
  writeEnd.fd = -1;

  int result = -1;
  if (pid > 0) {
    int err = 0;
    ssize_t n;
    do {
      n = read(readEnd.fd, &err, sizeof err);
    } while (n < 0 && errno == EINTR);
    int status = 0;
    pid_t waited;
    do {
      waited = waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (n <= 0 && waited == pid) {
      if (WIFEXITED(status)) result = WEXITSTATUS(status);
      if (WIFSIGNALED(status)) result = 128 + WTERMSIG(status);
    }
  }
  pc::machine().console().resume();
  return result;
}

}  // namespace

std::optional<std::string> shellPrepare() {
  doorNewLine();
  {
    pc::InterruptsOff off;
    doorState.tickSuspended = 1;
  }
  windowFull();
  doorState.shellAttribute = doorState.localAttribute;
  return pc::machine().dos().getenv("COMSPEC");
}

void shellRestore() {
  doorState.localAttribute = doorState.shellAttribute;
  if (doorState.portMode == PortMode::uartMode && doorState.portOpen) {
    pc::InterruptsOff off;
    uartReset();
  }
  {
    pc::InterruptsOff off;
    doorState.tickSuspended = 0;
  }
  statusErase();
  statusRefresh();
  doorNewLine();
}

void sysopShell() {
  doorNewLine();
  doorPrintAnsi(doorTexts[textShellLeave]);
  if (std::optional<std::string> comspec = shellPrepare(); comspec && !comspec->empty()) {
    loadAndExecute(*comspec, {*comspec});
  }
  shellRestore();
  doorPrintAnsi(doorTexts[textShellBack]);
  doorNewLine();
}

int runProgram(const char* name, const char* argument) {
  shellPrepare();
  int result = -1;
  if (std::optional<std::string> file = findProgram(name ? name : "")) {
    std::vector<std::string> args{name};
    if (argument && *argument) args.emplace_back(argument);
    result = loadAndExecute(*file, args);
  }
  shellRestore();
  return result;
}

}  // namespace door
