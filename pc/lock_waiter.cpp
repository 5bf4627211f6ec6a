// The lock file waited for by a helper thread that wakes the machine.
#include "pc/lock_waiter.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <utility>

namespace pc {
namespace {

flock wholeFileWrite() {
  flock lock{};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  return lock;
}

struct HelperArgs {
  int fd;
  int wakeFd;
};

// The signal that ends the helper's wait when the program stops waiting:
// sent to the helper alone, the only thread that does not block it. Its
// handler does nothing; without SA_RESTART the wait returns EINTR.
int stopSignal() {
  return SIGRTMIN;
}

void onStopSignal(int) {}

void installStopHandler() {
  static bool installed = false;
  if (installed) return;
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  installed = sigaction(stopSignal(), &action, nullptr) == 0;
}

// Between two stop signals, in case the first came before the helper was in
// its wait.
constexpr int stopRetryMs = 1;

// The helper: the blocking wait, then one word on the eventfd, whatever the
// wait's outcome. A lock it got belongs to the process, which the program
// then takes with its own try on the same descriptor.
void* waitForLockFile(void* raw) {
  const HelperArgs args = *static_cast<HelperArgs*>(raw);
  delete static_cast<HelperArgs*>(raw);
  flock lock = wholeFileWrite();
  (void)fcntl(args.fd, F_SETLKW, &lock);
  const uint64_t one = 1;
  ssize_t written = write(args.wakeFd, &one, sizeof one);
  (void)written;  // the eventfd's counter cannot overflow from one word
  return nullptr;
}

bool readable(int fd, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, timeoutMs) == 1;
}

}  // namespace

LockWaiter::LockWaiter(std::string_view dosPath) : lockPath_(lockFilePath(dosPath)) {
  machine_ = &machine();
  machine_->addSource(this);
}

LockWaiter::~LockWaiter() {
  stopHelper();
  leaveMachine();
  if (fd_ >= 0) ::close(fd_);
}

std::optional<FileLock> LockWaiter::tryTake(LockTry* outcome) {
  LockTry ignored;
  LockTry& result = outcome ? *outcome : ignored;
  if (fd_ < 0) {
    fd_ = openLockFile(lockPath_);
    if (fd_ < 0) {
      result = errno == EEXIST ? LockTry::busy : LockTry::failed;
      return std::nullopt;
    }
  }
  result = tryLockFile(fd_, lockPath_);
  if (result == LockTry::busy && !helper_) startHelper();
  if (result != LockTry::held) return std::nullopt;
  stopHelper();
  leaveMachine();
  return FileLock(std::exchange(fd_, -1));
}

std::optional<long> LockWaiter::holder() const {
  if (fd_ < 0) return std::nullopt;
  flock lock = wholeFileWrite();
  if (fcntl(fd_, F_GETLK, &lock) != 0 || lock.l_type == F_UNLCK) return std::nullopt;
  return lock.l_pid > 0 ? long(lock.l_pid) : 0;
}

void LockWaiter::addFds(std::vector<pollfd>& fds) {
  if (helping()) fds.push_back({wakeFd_, POLLIN, 0});
}

void LockWaiter::service() {
  uint64_t count = 0;
  if (helping() && read(wakeFd_, &count, sizeof count) == ssize_t(sizeof count)) {
    helperDone_ = true;
  }
}

// The helper starts with every signal blocked but its stop signal, so that
// the signals the program handles reach its own thread as before.
void LockWaiter::startHelper() {
  installStopHandler();
  wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wakeFd_ < 0) return;
  sigset_t all, old;
  sigfillset(&all);
  sigdelset(&all, stopSignal());
  pthread_sigmask(SIG_SETMASK, &all, &old);
  pthread_t thread;
  auto* args = new HelperArgs{fd_, wakeFd_};
  if (pthread_create(&thread, nullptr, waitForLockFile, args) == 0) {
    helper_ = thread;
  } else {
    delete args;
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

// The helper ends its wait at the stop signal, or on its own once the
// program holds the lock (the process's own lock keeps nobody out); the
// eventfd says when it has.
void LockWaiter::stopHelper() {
  if (helper_) {
    while (!helperDone_ && !readable(wakeFd_, 0)) {
      pthread_kill(*helper_, stopSignal());
      helperDone_ = readable(wakeFd_, stopRetryMs);
    }
    pthread_join(*helper_, nullptr);
    helper_.reset();
  }
  if (wakeFd_ >= 0) ::close(wakeFd_);
  wakeFd_ = -1;
}

void LockWaiter::leaveMachine() {
  if (machine_) machine_->removeSource(this);
  machine_ = nullptr;
}

}  // namespace pc
