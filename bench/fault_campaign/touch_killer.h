// Kills a door a chosen time after it first touches a file of its
// directory (inotify), from a thread of its own, so that the moment does
// not wait on the poll loop of the other doors. With no delay it only
// notes the touch.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

namespace campaign {

class TouchKiller {
 public:
  using Clock = std::chrono::steady_clock;

  // Watches from now on; gives up after `bound` without a touch.
  TouchKiller(const std::string& dir, pid_t pid, std::optional<std::chrono::microseconds> delay,
              std::chrono::milliseconds bound);
  ~TouchKiller();
  TouchKiller(const TouchKiller&) = delete;
  TouchKiller& operator=(const TouchKiller&) = delete;

  // The touch was seen (and the door killed, when it was to be), or the
  // watch gave up.
  bool finished() const { return finished_.load(); }
  // When the door touched a file; nothing when it never did.
  std::optional<Clock::time_point> touchedAt() const;

 private:
  void watch(pid_t pid, std::optional<std::chrono::microseconds> delay,
             std::chrono::milliseconds bound);

  int notifyFd_;
  std::atomic<bool> finished_{false};
  std::atomic<bool> touched_{false};
  Clock::time_point touchedAt_;
  std::thread thread_;
};

}  // namespace campaign
