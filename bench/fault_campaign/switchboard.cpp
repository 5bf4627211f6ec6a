#include "bench/fault_campaign/switchboard.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "bench/fault_campaign/touch_killer.h"

namespace campaign {

namespace {

constexpr int doorLineFd = 3;  // the descriptor the door's COM1 is wired to
constexpr auto idleWake = std::chrono::milliseconds{20};
constexpr size_t readChunk = 65536;

// The environment of every door: the campaign's own, the line on COM1 and
// no local screen.
std::vector<std::string> doorEnvironment() {
  std::vector<std::string> env = {"QVX_COM1=fd:3:raw", "QVX_CONSOLE=none"};
  for (char** e = environ; *e; ++e) {
    std::string_view entry(*e);
    if (!entry.starts_with("QVX_COM1=") && !entry.starts_with("QVX_CONSOLE="))
      env.emplace_back(entry);
  }
  return env;
}

}  // namespace

Step expect(std::string text) {
  return {Step::Kind::expect, std::move(text), nullptr, {}};
}
Step send(std::string keys) {
  return {Step::Kind::send, std::move(keys), nullptr, {}};
}
Step meet(std::shared_ptr<Meeting> m) {
  return {Step::Kind::meet, "", std::move(m), {}};
}
Step wait(std::chrono::microseconds delay) {
  return {Step::Kind::wait, "", nullptr, delay};
}
Step hangUp() {
  return {Step::Kind::hangUp, "", nullptr, {}};
}
Step kill() {
  return {Step::Kind::kill, "", nullptr, {}};
}
Step killAfterTouch(std::chrono::microseconds delay) {
  return {Step::Kind::watchFiles, "", nullptr, delay, true};
}
Step watchFiles() {
  return {Step::Kind::watchFiles, "", nullptr, {}};
}
Step touched() {
  return {Step::Kind::touched, "", nullptr, {}};
}
Step terminate() {
  return {Step::Kind::terminate, "", nullptr, {}};
}
Step call(std::function<void()> action) {
  Step s{Step::Kind::call, "", nullptr, {}};
  s.action = std::move(action);
  return s;
}

// A door under way and the state of its caller's script.
struct Switchboard::Live {
  VisitPlan plan;
  pid_t pid = -1;
  int fd = -1;
  std::unique_ptr<TouchKiller> watcher;
  size_t step = 0;
  size_t scan = 0;  // what the caller has already seen of `received`
  bool arrived = false;
  std::optional<Clock::time_point> waitEnd;
  Clock::time_point stepSince;  // when the current step was reached
  Clock::time_point scriptEnd;
  bool exited = false;
  VisitResult result;

  bool scriptDone() const { return step >= plan.steps.size() || result.stuckStep >= 0; }
};

Switchboard::Switchboard(std::string program, size_t maxDoors, Bounds bounds)
    : program_(std::move(program)), maxDoors_(std::max<size_t>(1, maxDoors)), bounds_(bounds) {
  signal(SIGPIPE, SIG_IGN);
}

Switchboard::~Switchboard() {
  for (auto& [pid, v] : live_) {
    ::kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    closeLine(*v);
  }
}

void Switchboard::add(VisitPlan plan) {
  waiting_.push_back(std::move(plan));
}

// Forks the door in its directory, headless, its COM1 the far end of a
// socket pair; stdin, stdout and stderr go to /dev/null. Everything the
// child needs is made before the fork: the campaign has threads.
bool Switchboard::start(VisitPlan& plan) {
  static const std::vector<std::string> env = doorEnvironment();
  std::vector<char*> envp, argv;
  for (std::string& w : plan.wrapper) argv.push_back(w.data());
  argv.insert(argv.end(), {program_.data(), plan.config.data(), nullptr});
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return false;
  pid_t pid = fork();
  if (pid < 0) {
    close(pair[0]);
    close(pair[1]);
    return false;
  }
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    if (pair[1] == doorLineFd) {
      fcntl(doorLineFd, F_SETFD, 0);  // dup2 onto itself would keep close-on-exec
    } else {
      dup2(pair[1], doorLineFd);
    }
    if (chdir(plan.dir.c_str()) != 0) _exit(127);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(pair[1]);
  fcntl(pair[0], F_SETFL, O_NONBLOCK);
  auto v = std::make_unique<Live>();
  v->plan = std::move(plan);
  v->pid = pid;
  v->fd = pair[0];
  v->stepSince = Clock::now();
  live_.emplace(pid, std::move(v));
  return true;
}

void Switchboard::closeLine(Live& v) {
  if (v.fd >= 0) close(v.fd);
  v.fd = -1;
}

// Does the current step if it can be done now; whether it was.
bool Switchboard::doStep(Live& v, Clock::time_point now) {
  Step& s = v.plan.steps[v.step];
  switch (s.kind) {
    case Step::Kind::expect: {
      size_t at = v.result.received.find(s.text, v.scan);
      if (at == std::string::npos) return false;
      v.scan = at + s.text.size();
      return true;
    }
    case Step::Kind::send:
      if (v.fd >= 0 && write(v.fd, s.text.data(), s.text.size()) < 0 && errno == EAGAIN) {
        return false;
      }
      return true;
    case Step::Kind::meet:
      if (!v.arrived) {
        v.arrived = true;
        ++s.meeting->arrived;
      }
      return s.meeting->arrived >= s.meeting->expected;
    case Step::Kind::hangUp:
      if (v.fd >= 0) shutdown(v.fd, SHUT_RDWR);
      closeLine(v);
      if (!v.exited) v.result.droppedAt = now;  // no drop to time when the door had gone
      return true;
    case Step::Kind::wait:
      if (!v.waitEnd) v.waitEnd = now + s.delay;
      return now >= *v.waitEnd;
    case Step::Kind::kill:
      if (!v.exited) ::kill(v.pid, SIGKILL);
      return true;
    case Step::Kind::terminate:
      if (!v.exited) ::kill(v.pid, SIGTERM);
      return true;
    case Step::Kind::call:
      s.action();
      return true;
    case Step::Kind::watchFiles: {
      std::optional<std::chrono::microseconds> delay;
      if (s.killOnTouch) delay = s.delay;
      v.watcher = std::make_unique<TouchKiller>(v.plan.dir, v.pid, delay, bounds_.screen);
      return true;
    }
    case Step::Kind::touched:
      if (!v.watcher->finished()) return false;
      v.result.touchedAt = v.watcher->touchedAt();
      if (!v.result.touchedAt) v.result.stuckStep = int(v.step);
      return v.result.touchedAt.has_value();
  }
  return false;
}

void Switchboard::advance(Live& v, Clock::time_point now) {
  while (!v.scriptDone()) {
    if (!doStep(v, now)) return;
    v.result.stepDone.push_back(now);
    ++v.step;
    v.arrived = false;
    v.waitEnd.reset();
    v.stepSince = now;
    if (v.scriptDone()) v.scriptEnd = now;
  }
}

// A text that never comes (or a meeting whose callers never all come) gets
// the door killed as stuck; a door that never leaves after the script is a
// hang.
void Switchboard::watchBounds(Live& v, Clock::time_point now) {
  if (v.exited) return;
  if (!v.scriptDone()) {
    Step::Kind kind = v.plan.steps[v.step].kind;
    bool waitsForOthers =
        kind == Step::Kind::expect || kind == Step::Kind::meet || kind == Step::Kind::touched;
    if (waitsForOthers && now - v.stepSince > bounds_.screen) {
      v.result.stuckStep = int(v.step);
      v.scriptEnd = now;
      ::kill(v.pid, SIGKILL);
    }
    return;
  }
  if (now - v.scriptEnd > bounds_.exit) {
    v.result.hung = true;
    ::kill(v.pid, SIGKILL);
  }
}

Clock::time_point Switchboard::nextWake(Clock::time_point now) const {
  Clock::time_point wake = now + idleWake;
  for (const auto& [pid, v] : live_) {
    if (v->waitEnd) wake = std::min(wake, *v->waitEnd);
  }
  return wake;
}

void Switchboard::readLine(Live& v) {
  static char buffer[readChunk];
  ssize_t n = read(v.fd, buffer, sizeof buffer);
  if (n > 0) {
    v.result.received.append(buffer, size_t(n));
  } else if (n == 0 || errno != EAGAIN) {
    closeLine(v);  // the door has let go of the line
  }
}

// Reads what the doors sent until something comes or `wake` does.
void Switchboard::pollLines(Clock::time_point wake) {
  std::vector<pollfd> fds;
  std::vector<Live*> owners;
  for (auto& [pid, v] : live_) {
    if (v->fd < 0) continue;
    fds.push_back({v->fd, POLLIN, 0});
    owners.push_back(v.get());
  }
  auto left = std::max(Clock::duration::zero(), wake - Clock::now());
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
  timespec timeout{time_t(ns / 1'000'000'000), long(ns % 1'000'000'000)};
  if (ppoll(fds.data(), fds.size(), &timeout, nullptr) <= 0) return;
  for (size_t i = 0; i < fds.size(); ++i) {
    if (!fds[i].revents) continue;
    readLine(*owners[i]);
  }
}

// Reaps the doors that have exited; not one whose watcher may still send
// its kill, lest the number go to another process.
void Switchboard::reap() {
  for (auto& [pid, v] : live_) {
    if (v->exited || (v->watcher && !v->watcher->finished())) continue;
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) != pid) continue;
    v->exited = true;
    v->result.exitAt = Clock::now();
    v->result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
}

// One line on standard error for each visit that ends.
void Switchboard::traceVisit(const Live& v) {
  const VisitResult& r = v.result;
  std::fprintf(stderr, "%s/%s: %zu of %zu steps, status %d%s%s\n", v.plan.dir.c_str(),
               v.plan.config.c_str(), v.step, v.plan.steps.size(), r.exitStatus.value_or(-1),
               r.hung ? ", hung" : "", r.stuckStep >= 0 ? ", stuck" : "");
}

// The door has gone: what is left of the script needs no door, unless it
// waits for a screen or for the other callers, which never come now.
void Switchboard::finishScript(Live& v) {
  for (; !v.scriptDone(); ++v.step) {
    Step::Kind kind = v.plan.steps[v.step].kind;
    if (kind == Step::Kind::expect || kind == Step::Kind::meet || kind == Step::Kind::touched) {
      v.result.stuckStep = int(v.step);
      return;
    }
  }
}

void Switchboard::run() {
  while (!waiting_.empty() || !live_.empty()) {
    while (!waiting_.empty() && live_.size() < maxDoors_) {
      VisitPlan plan = std::move(waiting_.front());
      waiting_.pop_front();
      if (!start(plan)) {
        std::perror("fault_campaign: cannot start a door");
        std::exit(1);
      }
    }
    Clock::time_point now = Clock::now();
    for (auto& [pid, v] : live_) advance(*v, now);
    pollLines(nextWake(now));
    reap();
    now = Clock::now();
    std::vector<pid_t> finished;
    for (auto& [pid, v] : live_) {
      advance(*v, now);
      watchBounds(*v, now);
      // A door that has exited is done once its last bytes are read.
      if (v->exited && v->fd < 0) finished.push_back(pid);
      if (v->exited && v->fd >= 0 && v->scriptDone()) closeLine(*v);
    }
    for (pid_t pid : finished) {
      auto v = std::move(live_.at(pid));
      live_.erase(pid);
      finishScript(*v);
      if (bounds_.trace) traceVisit(*v);
      if (v->plan.done) v->plan.done(v->result);
    }
  }
}

}  // namespace campaign
