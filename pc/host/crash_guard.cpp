// The crash handler restores the terminal, puts the previous handler back
// and raises the signal again; it is delivered once the handler returns (a
// fault also recurs when the faulting instruction runs again).
#include "pc/host/crash_guard.h"

#include <signal.h>

#include <array>

#include "pc/host/terminal_rescue.h"

namespace pc::host {
namespace {

constexpr std::array<int, 3> fatalSignals = {SIGSEGV, SIGBUS, SIGABRT};
std::array<struct sigaction, fatalSignals.size()> previous{};
bool installed = false;

void onCrash(int sig) {
  restoreTerminalInEmergency();
  for (size_t i = 0; i < fatalSignals.size(); ++i) {
    if (fatalSignals[i] == sig) sigaction(sig, &previous[i], nullptr);
  }
  raise(sig);
}

}  // namespace

void installCrashGuard() {
  if (installed) return;
  installed = true;
  for (size_t i = 0; i < fatalSignals.size(); ++i) {
    struct sigaction action {};
    action.sa_handler = onCrash;
    sigemptyset(&action.sa_mask);
    sigaction(fatalSignals[i], &action, &previous[i]);
  }
}

}  // namespace pc::host
