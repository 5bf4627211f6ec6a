/*
 * Watches one directory through inotify and, on a thread of its own, notes when the first event
 * comes and kills the process if a delay was given. Atomic flags hand the outcome to the threads
 * that ask for it.
 */
#include "bench/fault_campaign/touch_killer.h"

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace campaign {

namespace {

// Opened, read, written, made or renamed: any of them starts the rewrite.
constexpr uint32_t touchMask =
    IN_OPEN | IN_ACCESS | IN_MODIFY | IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE | IN_DELETE;

}  // namespace

TouchKiller::TouchKiller(const std::string& dir, pid_t pid,
                         std::optional<std::chrono::microseconds> delay,
                         std::chrono::milliseconds bound)
    : notifyFd_(inotify_init1(IN_CLOEXEC)) {
  // Added before the thread starts, so a touch in between is queued and the poll still finds it.
  inotify_add_watch(notifyFd_, dir.c_str(), touchMask);
  thread_ = std::thread([=, this] { watch(pid, delay, bound); });
}

TouchKiller::~TouchKiller() {
  // The join comes first because the thread may still be polling the descriptor; it can last the
  // whole bound plus the delay.
  thread_.join();
  close(notifyFd_);
}

std::optional<TouchKiller::Clock::time_point> TouchKiller::touchedAt() const {
  if (!touched_.load()) return std::nullopt;
  return touchedAt_;
}

void TouchKiller::watch(pid_t pid, std::optional<std::chrono::microseconds> delay,
                        std::chrono::milliseconds bound) {
  pollfd p{notifyFd_, POLLIN, 0};
  if (poll(&p, 1, int(bound.count())) == 1) {
    touchedAt_ = Clock::now();
    // Set after the time is written, so a reader who sees true also sees a complete time.
    touched_.store(true);
    if (delay) {
      std::this_thread::sleep_until(touchedAt_ + *delay);
      kill(pid, SIGKILL);
    }
  }
  finished_.store(true);
}

}  // namespace campaign
