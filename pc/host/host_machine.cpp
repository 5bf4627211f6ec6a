// Wiring the real process into a machine. The signal handlers go in before
// the console, so that curses, which puts its own handlers on signals left at
// their default, leaves SIGINT and SIGTERM to the machine.
#include "pc/host/host_machine.h"

#include <unistd.h>

#include "pc/host/crash_guard.h"
#include "pc/host/curses_console.h"
#include "pc/host/lazy_console.h"
#include "pc/host/real_clock.h"

extern char** environ;

namespace pc::host {
namespace {

std::unique_ptr<Console> makeConsole(ConsoleChoice choice) {
  if (choice == ConsoleChoice::headless) return nullptr;
  // The terminal is taken at the first frame, so that a start-up error
  // printed before it is still on the sysop's screen afterwards.
  return makeLazyConsole([choice] {
    std::unique_ptr<Console> console = choice == ConsoleChoice::standardStreams
                                           ? makeTerminalConsole(stdin, stdout)
                                           : makeTtyConsole();
    if (console) installCrashGuard();
    return console;
  });
}

}  // namespace

ConsoleChoice chooseConsole(const std::map<std::string, std::string>& environment, bool stdinIsTty,
                            bool stdoutIsTty) {
  auto setting = environment.find("QVX_CONSOLE");
  std::string value = setting == environment.end() ? "" : setting->second;
  if (value == "none") return ConsoleChoice::headless;
  if (value == "tty") return ConsoleChoice::controllingTerminal;
  return stdinIsTty && stdoutIsTty ? ConsoleChoice::standardStreams : ConsoleChoice::headless;
}

std::map<std::string, std::string> environmentOf(char** envp) {
  std::map<std::string, std::string> environment;
  for (char** entry = envp; entry && *entry; ++entry) {
    std::string text = *entry;
    size_t equals = text.find('=');
    if (equals == std::string::npos) continue;
    environment.emplace(text.substr(0, equals), text.substr(equals + 1));
  }
  return environment;
}

HostMachine::~HostMachine() {
  if (machine && signals) machine->removeSource(signals.get());
  machine.reset();
  signals.reset();
}

HostMachine makeHostMachine() {
  return makeHostMachine(environmentOf(environ));
}

HostMachine makeHostMachine(std::map<std::string, std::string> environment) {
  HostMachine host;
  host.signals = SignalSource::install();
  ConsoleChoice choice = chooseConsole(environment, isatty(STDIN_FILENO), isatty(STDOUT_FILENO));
  MachineOptions options;
  options.clock = makeRealClock();
  options.console = makeConsole(choice);
  options.environment = std::move(environment);
  host.machine = std::make_unique<Machine>(std::move(options));
  if (host.signals) host.machine->addSource(host.signals.get());
  return host;
}

}  // namespace pc::host
