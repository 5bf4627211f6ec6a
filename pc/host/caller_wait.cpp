#include "pc/host/caller_wait.h"

#include <errno.h>

#include <cstdio>
#include <vector>

#include "pc/host/listen_line.h"

namespace pc::host {
namespace {

std::vector<ListenLine*> waitingLines(const std::array<std::unique_ptr<Line>, 4>& lines) {
  std::vector<ListenLine*> waiting;
  for (const auto& line : lines) {
    auto* listening = dynamic_cast<ListenLine*>(line.get());
    if (listening && listening->waiting()) waiting.push_back(listening);
  }
  return waiting;
}

}  // namespace

void waitForCallers(const std::array<std::unique_ptr<Line>, 4>& lines, SignalSource* signals) {
  for (size_t i = 0; i < lines.size(); ++i) {
    auto* listening = dynamic_cast<ListenLine*>(lines[i].get());
    if (listening && listening->waiting()) {
      std::fprintf(stderr, "%s: QVX_COM%zu: waiting for a caller on %s\n",
                   program_invocation_short_name, i + 1, listening->address().c_str());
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
