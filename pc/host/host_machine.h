// The machine of the real process: the host's clock, the sysop's terminal as
// the local console when there is one, the process environment, and the
// signals as host events.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "pc/host/signals.h"
#include "pc/machine.h"

namespace pc::host {

// Which local console the process gets. QVX_CONSOLE=none: headless.
// QVX_CONSOLE=tty: the controlling terminal, whatever standard input and
// output are. Otherwise the terminal on standard input and output when both
// are terminals, else headless (a node run by a BBS host).
enum class ConsoleChoice { headless, standardStreams, controllingTerminal };
ConsoleChoice chooseConsole(const std::map<std::string, std::string>& environment, bool stdinIsTty,
                            bool stdoutIsTty);

// The environment as name to value; an entry without "=" is skipped.
std::map<std::string, std::string> environmentOf(char** envp);

// The machine with what it needs alongside. Destroying it takes the signal
// source off the machine, then ends the machine (whose console puts the
// terminal back), then puts the previous signal handlers back.
struct HostMachine {
  HostMachine() = default;
  HostMachine(HostMachine&&) = default;
  HostMachine& operator=(HostMachine&&) = delete;
  ~HostMachine();

  std::unique_ptr<SignalSource> signals;  // null when it could not be installed
  std::unique_ptr<Machine> machine;
};

// Made from the process environment.
HostMachine makeHostMachine();
HostMachine makeHostMachine(std::map<std::string, std::string> environment);

}  // namespace pc::host
