// The wait for the callers of listening lines before the door starts.
#include "pc/host/caller_wait.h"

#include <errno.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pc/host/caller_line.h"
#include "pc/host/listen_line.h"
#include "pc/sysop_log.h"

namespace pc::host {
namespace {

// A listening line, inside the caller's line that the wiring puts around it.
ListenLine* listening(Line* line) {
  if (auto* caller = dynamic_cast<CallerLine*>(line)) line = &caller->inner();
  return dynamic_cast<ListenLine*>(line);
}

std::vector<ListenLine*> waitingLines(const std::array<std::unique_ptr<Line>, 4>& lines) {
  std::vector<ListenLine*> waiting;
  for (const auto& line : lines) {
    ListenLine* listen = listening(line.get());
    if (listen && listen->waiting()) waiting.push_back(listen);
  }
  return waiting;
}

}  // namespace

void waitForCallers(const std::array<std::unique_ptr<Line>, 4>& lines, SignalSource* signals) {
  for (size_t i = 0; i < lines.size(); ++i) {
    ListenLine* listen = listening(lines[i].get());
    if (listen && listen->waiting()) {
      tellSysop(std::string(program_invocation_short_name) + ": QVX_COM" + std::to_string(i + 1) +
                ": waiting for a caller on " + listen->address());
    }
  }
  for (std::vector<ListenLine*> waiting; !(waiting = waitingLines(lines)).empty();) {
    std::vector<pollfd> fds;
    if (signals) signals->addFds(fds);
    size_t signalFds = fds.size();
    for (ListenLine* line : waiting) line->addFds(fds);
    if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) return;
    for (size_t i = 0; i < signalFds; ++i) {
      if (fds[i].revents) return;
    }
    for (ListenLine* line : waiting) line->service();
  }
}

}  // namespace pc::host
