#include "pc/host/child_processes.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace pc::host {
namespace {

constexpr int notStarted = -1;
constexpr int execFailedStatus = 127;
constexpr int signalledBase = 128;

// Closes a descriptor when the scope ends.
struct FdGuard {
  int fd;
  ~FdGuard() {
    if (fd >= 0) close(fd);
  }
};

// The child's standard streams to /dev/null.
void silenceStandardStreams() {
  int null = open("/dev/null", O_RDWR);
  if (null < 0) return;
  dup2(null, 0);
  dup2(null, 1);
  dup2(null, 2);
  if (null > 2) close(null);
}

// The exit code of a child that ran, once its exec was seen to succeed.
int exitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return signalledBase + WTERMSIG(status);
  return notStarted;
}

class ChildProcesses : public ChildPrograms {
 public:
  bool runnable(const std::string& file) override { return access(file.c_str(), X_OK) == 0; }

  // A close-on-exec pipe tells a failed exec from a program that ran and
  // failed.
  int run(const std::string& file, const std::vector<std::string>& args, bool quiet) override {
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return notStarted;
    FdGuard readEnd{report[0]};
    FdGuard writeEnd{report[1]};

    pid_t pid = fork();
    if (pid == 0) {
      if (quiet) silenceStandardStreams();
      execv(file.c_str(), argv.data());
      int err = errno;
      ssize_t ignored = write(report[1], &err, sizeof err);
      (void)ignored;
      _exit(execFailedStatus);
    }
    close(writeEnd.fd);
    writeEnd.fd = -1;
    if (pid < 0) return notStarted;
    return waitFor(pid, readEnd.fd);
  }

 private:
  static int waitFor(pid_t pid, int reportFd) {
    int err = 0;
    ssize_t n;
    do {
      n = read(reportFd, &err, sizeof err);
    } while (n < 0 && errno == EINTR);
    int status = 0;
    pid_t waited;
    do {
      waited = waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    return n <= 0 && waited == pid ? exitCodeOf(status) : notStarted;
  }
};

}  // namespace

std::unique_ptr<ChildPrograms> makeChildProcesses() {
  return std::make_unique<ChildProcesses>();
}

}  // namespace pc::host
