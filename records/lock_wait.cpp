// Waiting for a shared file's lock without blocking the door.
#include "records/lock_wait.h"

#include <cerrno>
#include <cstring>

#include "door/bbs/door_state.h"
#include "door/terminal/clock_tick.h"
#include "pc/machine.h"
#include "records/file_trouble.h"

namespace records {
namespace {

constexpr unsigned retryMs = 50;
constexpr int64_t microsPerMs = 1000;

int64_t nowMs() {
  return pc::machine().clock().nowMicros() / microsPerMs;
}

}  // namespace

std::optional<pc::FileLock> waitForLock(const char* dosPath) {
  std::optional<int64_t> giveUpAt;  // set once the door must end
  for (;;) {
    pc::LockTry outcome;
    if (auto lock = pc::FileLock::tryAcquire(dosPath, &outcome)) return lock;
    if (outcome == pc::LockTry::failed) {
      reportFileTrouble("cannot lock", dosPath, std::strerror(errno));
      return std::nullopt;
    }
    if (door::doorState.doorExit && !giveUpAt) giveUpAt = nowMs() + lockGraceMs;
    if (giveUpAt && nowMs() >= *giveUpAt) {
      reportFileTrouble("cannot lock", dosPath, "another node holds it; nothing written");
      return std::nullopt;
    }
    // The door waits for another node here, not for the caller.
    door::restartIdleCount();
    pc::delay(retryMs);
  }
}

}  // namespace records
