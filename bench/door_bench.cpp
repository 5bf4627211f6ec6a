// Figures for a door that waits: CPU time per minute of waiting at the
// instructions prompt, peak resident memory, proportional set size with one
// and with 50 doors side by side, and the time from exec until the title
// screen stands on the local screen. Prints figures; sets no pass mark.
//   door_bench QUIZDOOR [IDLE_SECONDS]
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "setup/quiz_config.h"
#include "tests/support/pty_session.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A door directory with a local-login caller.
void prepare(const fs::path& dir) {
  setup::QuizConfig c;
  std::strcpy(c.bbsSystemFile, "DOOR.SYS");
  std::strcpy(c.bbsName, "Bench BBS");
  std::strcpy(c.sysopName, "Sam Sysop");
  c.roundsPerDay = 3;
  auto record = setup::encodeConfig(c);
  writeFile(dir / "qvx.cfg", std::string(record.begin(), record.end()));
  std::string doorSys = "COM0:\r\n0\r\n8\r\n1\r\n19200\r\nY\r\nN\r\nN\r\nN\r\nBENCH CALLER\r\n";
  doorSys += "TOWN\r\n\r\n\r\n\r\n30\r\n0\r\n\r\n3600\r\n60\r\nGR\r\n23\r\n";
  for (int i = 22; i <= 31; ++i) doorSys += i == 26 ? "5\r\n" : "\r\n";
  writeFile(dir / "door.sys", doorSys);
  writeFile(dir / "qvx.usr", "");
}

// A headless door in dir, its output thrown away.
pid_t startHeadless(const std::string& program, const fs::path& dir) {
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    if (chdir(dir.c_str()) != 0) _exit(127);
    setenv("QVX_CONSOLE", "none", 1);
    execl(program.c_str(), program.c_str(), "qvx.cfg", static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

// User plus system CPU seconds of a process so far.
double cpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(in)), {});
  std::istringstream fields(all.substr(all.rfind(')') + 2));
  std::string skip;
  for (int i = 0; i < 11; ++i) fields >> skip;  // state .. cmajflt
  long utime = 0, stime = 0;
  fields >> utime >> stime;
  return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// A "Name:  value kB" figure of a /proc file, in KiB.
long procKib(pid_t pid, const char* file, const char* name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(name, 0) == 0) return std::atol(line.c_str() + std::strlen(name));
  }
  return -1;
}

void stop(const std::vector<pid_t>& pids) {
  for (pid_t pid : pids) kill(pid, SIGKILL);
  for (pid_t pid : pids) waitpid(pid, nullptr, 0);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void titleLatency(const std::string& program, const fs::path& dir) {
  std::vector<double> ms;
  for (int run = 0; run < 20; ++run) {
    qvxtest::PtyOptions options;
    options.program = program;
    options.args = {"qvx.cfg"};
    options.workingDirectory = dir;
    auto start = Clock::now();
    auto session = qvxtest::PtySession::start(options);
    if (!session || !session->waitForText("Do You Need Game Instructions? (y/N) >") ||
        !session->waitForText("ALT-H=Help")) {
      std::puts("title screen: did not appear");
      return;
    }
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::printf("title screen after exec: min %.1f ms, median %.1f ms, max %.1f ms (20 runs; target 20 ms)\n",
              *std::min_element(ms.begin(), ms.end()), median(ms),
              *std::max_element(ms.begin(), ms.end()));
}

void oneDoor(const std::string& program, const fs::path& dir, int seconds) {
  pid_t pid = startHeadless(program, dir);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  double before = cpuSeconds(pid);
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  double used = cpuSeconds(pid) - before;
  std::printf("one door waiting %d s: %.3f CPU-s per idle minute (target 0.3)\n", seconds,
              used * 60.0 / seconds);
  std::printf("one door: peak resident %.2f MiB (target 6), proportional set size %.2f MiB\n",
              procKib(pid, "status", "VmHWM:") / 1024.0,
              procKib(pid, "smaps_rollup", "Pss:") / 1024.0);
  stop({pid});
}

void manyDoors(const std::string& program, const fs::path& dir, int count, int seconds) {
  std::vector<pid_t> pids;
  for (int i = 0; i < count; ++i) pids.push_back(startHeadless(program, dir));
  std::this_thread::sleep_for(std::chrono::seconds(2));
  std::vector<double> before;
  for (pid_t pid : pids) before.push_back(cpuSeconds(pid));
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  double pss = 0, worst = 0, cpu = 0;
  for (size_t i = 0; i < pids.size(); ++i) {
    double kib = double(procKib(pids[i], "smaps_rollup", "Pss:"));
    pss += kib;
    worst = std::max(worst, kib);
    cpu += cpuSeconds(pids[i]) - before[i];
  }
  std::printf("%d doors side by side: proportional set size %.2f MiB per door (max %.2f; target 1), "
              "%.3f CPU-s per idle minute per door\n",
              count, pss / count / 1024.0, worst / 1024.0, cpu * 60.0 / seconds / count);
  stop(pids);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: door_bench QUIZDOOR [IDLE_SECONDS]\n", stderr);
    return 2;
  }
  std::string program = fs::absolute(argv[1]);
  int seconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 60;
  char templ[] = "/tmp/qvxbench-XXXXXX";
  fs::path dir = mkdtemp(templ);
  prepare(dir);
  titleLatency(program, dir);
  oneDoor(program, dir, seconds);
  manyDoors(program, dir, 50, std::min(seconds, 20));
  fs::remove_all(dir);
  return 0;
}
