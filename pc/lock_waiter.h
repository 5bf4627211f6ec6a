// Waiting for a lock file that another process holds, with the machine
// awake. The program tries the lock itself at every wake, as it always did;
// what it gains here is the wake. A helper thread does one thing only: the
// blocking fcntl wait on the lock file's descriptor, after which it writes
// to an eventfd that the machine polls with its other descriptors, so the
// program learns that the lock is free the moment the holder lets go, while
// its tick, its carrier watch and its signals go on as in any idle. The
// helper touches no state of the machine or the program: the one thread
// that runs them is still the only one. A waiter that stops waiting ends
// the helper's wait with a signal sent to it alone (SIGRTMIN).
#pragma once

#include <pthread.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/dos_files.h"
#include "pc/machine.h"

namespace pc {

class LockWaiter : public HostSource {
 public:
  // Waits on the lock of the shared file (its "<name>.lck"); a source of
  // the current machine until it is gone or has handed the lock over.
  explicit LockWaiter(std::string_view dosPath);
  ~LockWaiter() override;
  LockWaiter(const LockWaiter&) = delete;
  LockWaiter& operator=(const LockWaiter&) = delete;

  // One try that never blocks, as FileLock::tryAcquire; the lock once held
  // (the waiter has nothing more to do then).
  std::optional<FileLock> tryTake(LockTry* outcome);
  // Whether the helper still waits, so that the program hears at once when
  // the lock comes; without it (no thread could be started, or the kernel
  // refused the blocking wait) the program must try again on its own time.
  bool helping() const { return helper_ && !helperDone_; }
  // The process that holds the lock now, as F_GETLK names it: 0 when the
  // file system names none (a lock of an open file description, or one
  // another host holds); nothing when nobody holds it or it cannot be asked.
  std::optional<long> holder() const;
  const std::string& lockPath() const { return lockPath_; }

  void addFds(std::vector<pollfd>& fds) override;
  void service() override;

 private:
  void startHelper();
  void stopHelper();
  void leaveMachine();

  std::string lockPath_;
  int fd_ = -1;      // the lock file, once opened
  int wakeFd_ = -1;  // eventfd the helper writes once its wait is over
  std::optional<pthread_t> helper_;
  bool helperDone_ = false;
  Machine* machine_ = nullptr;  // the machine it is a source of, while it is
};

}  // namespace pc
