// Many real quizdoor processes at once, each with a scripted caller on a
// socket pair (the door's COM1, raw), driven by one poll loop: the caller
// waits for a text in what the door sent, types keys, meets the other
// callers of its group, waits for the door to touch a file of its
// directory and has it killed a chosen time after, hangs up, or kills the
// door at once. Every door is watched until it exits; one that outlives its
// bound is a hang.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace campaign {

using Clock = std::chrono::steady_clock;

// Callers of one group go on together once all of them have arrived.
struct Meeting {
  explicit Meeting(int callers) : expected(callers) {}
  int expected;
  int arrived = 0;
};

struct Step {
  enum class Kind { expect, send, meet, wait, hangUp, kill, watchFiles, touched, terminate, call };
  Kind kind;
  std::string text;  // the text awaited, or the keys typed
  std::shared_ptr<Meeting> meeting;
  std::chrono::microseconds delay{0};  // wait: how long; watchFiles: until the kill
  bool killOnTouch = false;
  std::function<void()> action;  // call: done by the campaign itself
};

Step expect(std::string text);
Step send(std::string keys);
Step meet(std::shared_ptr<Meeting> meeting);
Step wait(std::chrono::microseconds delay);
Step hangUp();
Step kill();
// From here on the door's next touch of a file of its directory (opened,
// read, written, made, renamed) is watched for, and the door is killed
// `delay` after it, on a thread of its own ...
Step killAfterTouch(std::chrono::microseconds delay);
// ... or the touch is only noted.
Step watchFiles();
// Waits until the touch has been seen (and the kill done).
Step touched();
// SIGTERM to the door, as a BBS sends it.
Step terminate();
// Something the campaign does at this point of the visit (takes a lock).
Step call(std::function<void()> action);

struct VisitResult {
  std::optional<int> exitStatus;  // exit code, or 128 + signal
  bool hung = false;              // outlived its bound and was killed
  int stuckStep = -1;             // the step never done, -1 when the script ran through
  std::vector<Clock::time_point> stepDone;
  Clock::time_point exitAt;
  std::optional<Clock::time_point> droppedAt;  // the hang-up, while the door ran
  std::optional<Clock::time_point> touchedAt;  // the watched touch of a file
  std::string received;                        // every byte the door sent
};

struct VisitPlan {
  std::string dir;     // the door's working directory
  std::string config;  // its qvx.cfg, relative to dir
  std::vector<Step> steps;
  std::function<void(const VisitResult&)> done;  // may add further visits
  std::vector<std::string> wrapper;              // a program the door runs under, and its arguments
};

struct Bounds {
  std::chrono::milliseconds screen{30'000};  // for a text to come
  std::chrono::milliseconds exit{30'000};    // from the script's end to the door's exit
  bool trace = false;                        // a line on stderr for each visit that ends
};

class Switchboard {
 public:
  Switchboard(std::string program, size_t maxDoors, Bounds bounds);
  ~Switchboard();
  Switchboard(const Switchboard&) = delete;
  Switchboard& operator=(const Switchboard&) = delete;

  void add(VisitPlan plan);
  // Runs until every visit, and every visit their ends add, is done.
  void run();

 private:
  struct Live;
  bool start(VisitPlan& plan);
  void advance(Live& v, Clock::time_point now);
  bool doStep(Live& v, Clock::time_point now);
  void pollLines(Clock::time_point wake);
  void readLine(Live& v);
  void reap();
  void watchBounds(Live& v, Clock::time_point now);
  void closeLine(Live& v);
  void finishScript(Live& v);
  void traceVisit(const Live& v);
  Clock::time_point nextWake(Clock::time_point now) const;

  std::string program_;
  size_t maxDoors_;
  Bounds bounds_;
  std::deque<VisitPlan> waiting_;
  std::map<pid_t, std::unique_ptr<Live>> live_;
};

}  // namespace campaign
