// Reading the wiring is separate from opening it: the first is text only and
// is tested as a table; the second touches descriptors, devices and sockets.
#include "pc/host/line_config.h"

#include <fcntl.h>

#include <charconv>
#include <cstdio>
#include <optional>
#include <string_view>

#include "pc/host/caller_line.h"
#include "pc/host/connect_line.h"
#include "pc/host/listen_line.h"
#include "pc/host/stdio_line.h"
#include "pc/host/telnet_line.h"
#include "pc/host/tty_line.h"
#include "pc/sysop_log.h"

namespace pc::host {
namespace {

constexpr std::string_view comPrefix = "QVX_COM";
constexpr std::string_view defaultListenHost = "127.0.0.1";
constexpr int stdinFd = 0, stdoutFd = 1;

std::string comName(size_t index) {
  return std::string(comPrefix) + std::to_string(index + 1);
}

std::string valueOf(const std::map<std::string, std::string>& environment,
                    const std::string& name) {
  auto entry = environment.find(name);
  return entry == environment.end() ? "" : entry->second;
}

// Decimal digits only, at most max.
std::optional<unsigned long> parseNumber(std::string_view text, unsigned long max) {
  unsigned long value = 0;
  auto [end, failed] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || failed != std::errc() || end != text.data() + text.size() || value > max) {
    return std::nullopt;
  }
  return value;
}

// Each kind of line: the prefix that names it and how the rest reads. A
// parser returns what is wrong, or nothing.
using KindParser = std::string (*)(std::string_view rest, LineSetting& setting);

constexpr std::string_view unknownKind =
    "not stdio, fd:N, fd:N:raw, tty:PATH, listen:[HOST:]PORT or connect:HOST:PORT[:raw]";

std::string parseStdio(std::string_view rest, LineSetting& setting) {
  if (!rest.empty()) return std::string(unknownKind);
  setting.kind = LineKind::stdio;
  return "";
}

std::string parseFd(std::string_view rest, LineSetting& setting) {
  size_t colon = rest.find(':');
  std::string_view option = colon == rest.npos ? "" : rest.substr(colon + 1);
  if (colon != rest.npos && option != "raw") return "not fd:N or fd:N:raw";
  std::optional<unsigned long> fd = parseNumber(rest.substr(0, colon), 0x7FFFFFFF);
  if (!fd) return "not a descriptor number";
  setting.kind = colon == rest.npos ? LineKind::telnetFd : LineKind::rawFd;
  setting.fd = int(*fd);
  return "";
}

std::string parseTty(std::string_view rest, LineSetting& setting) {
  if (rest.empty()) return "no device path";
  setting.kind = LineKind::tty;
  setting.path = rest;
  return "";
}

// [HOST:]PORT, the host perhaps in brackets (an IPv6 address).
std::string parseListen(std::string_view rest, LineSetting& setting) {
  size_t colon = rest.rfind(':');
  std::string_view host = colon == rest.npos ? "" : rest.substr(0, colon);
  std::string_view port = colon == rest.npos ? rest : rest.substr(colon + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  if (!parseNumber(port, ~0ul)) return "not a port number";
  std::optional<unsigned long> number = parseNumber(port, 0xFFFF);
  if (!number) return "port out of range";
  setting.kind = LineKind::listen;
  setting.host = host.empty() ? defaultListenHost : host;
  setting.port = uint16_t(*number);
  return "";
}

// HOST:PORT or HOST:PORT:raw, the host perhaps in brackets (an IPv6 address).
std::string parseConnect(std::string_view rest, LineSetting& setting) {
  constexpr std::string_view rawOption = ":raw";
  bool raw = rest.ends_with(rawOption);
  if (raw) rest.remove_suffix(rawOption.size());
  size_t colon = rest.rfind(':');
  std::string_view host = colon == rest.npos ? "" : rest.substr(0, colon);
  std::string_view port = colon == rest.npos ? "" : rest.substr(colon + 1);
  bool bracketed = host.size() >= 2 && host.front() == '[' && host.back() == ']';
  if (bracketed) host = host.substr(1, host.size() - 2);
  if (host.empty()) return "not connect:HOST:PORT or connect:HOST:PORT:raw";
  if (!parseNumber(port, ~0ul)) return "not a port number";
  std::optional<unsigned long> number = parseNumber(port, 0xFFFF);
  if (!number || *number == 0) return "port out of range";
  if (!bracketed && host.find(':') != host.npos) return "an IPv6 address goes in brackets";
  setting.kind = raw ? LineKind::connectRaw : LineKind::connectTelnet;
  setting.host = host;
  setting.port = uint16_t(*number);
  return "";
}

struct Kind {
  std::string_view prefix;
  KindParser parse;
};

constexpr Kind kinds[] = {
    {"stdio", parseStdio},    {"fd:", parseFd},           {"tty:", parseTty},
    {"listen:", parseListen}, {"connect:", parseConnect},
};

std::string parseLine(std::string_view value, LineSetting& setting) {
  if (value.empty()) return "";  // unwired
  for (const Kind& kind : kinds) {
    if (value.starts_with(kind.prefix))
      return kind.parse(value.substr(kind.prefix.size()), setting);
  }
  return std::string(unknownKind);
}

// The descriptors a line takes over.
std::vector<int> descriptorsOf(const LineSetting& setting) {
  if (setting.kind == LineKind::stdio) return {stdinFd, stdoutFd};
  if (setting.kind == LineKind::telnetFd || setting.kind == LineKind::rawFd) return {setting.fd};
  return {};
}

// A descriptor wired to two ports would be read by both and closed twice.
std::string sharedDescriptor(const std::array<LineSetting, 4>& com, size_t index) {
  for (int fd : descriptorsOf(com[index])) {
    for (size_t earlier = 0; earlier < index; ++earlier) {
      for (int taken : descriptorsOf(com[earlier])) {
        if (taken == fd) {
          return "descriptor " + std::to_string(fd) + " is wired to COM" +
                 std::to_string(earlier + 1) + " already";
        }
      }
    }
  }
  return "";
}

std::string parseComs(const std::map<std::string, std::string>& environment,
                      std::array<LineSetting, 4>& com) {
  for (size_t i = 0; i < com.size(); ++i) {
    std::string value = valueOf(environment, comName(i));
    std::string problem = parseLine(value, com[i]);
    if (problem.empty()) problem = sharedDescriptor(com, i);
    if (!problem.empty()) return comName(i) + ": " + value + ": " + problem;
  }
  return "";
}

// QVX_COM0, QVX_COM5 and on name ports the PC does not have.
std::string strayComs(const std::map<std::string, std::string>& environment) {
  for (const auto& [name, value] : environment) {
    if (!name.starts_with(comPrefix)) continue;
    std::optional<unsigned long> number =
        parseNumber(std::string_view(name).substr(comPrefix.size()), ~0ul);
    bool known = number && *number >= 1 && *number <= 4 && name == comName(*number - 1);
    if (number && !known) return name + ": only QVX_COM1 to QVX_COM4 can be wired";
  }
  return "";
}

struct ChipName {
  std::string_view name;
  UartChip chip;
};

constexpr ChipName chipNames[] = {
    {"", UartChip::uart16550A},       {"8250", UartChip::uart8250},
    {"16450", UartChip::uart8250},    {"16550", UartChip::uart16550A},
    {"16550A", UartChip::uart16550A},
};

std::string parseChip(const std::map<std::string, std::string>& environment, UartChip& chip) {
  std::string value = valueOf(environment, "QVX_UART");
  for (const ChipName& entry : chipNames) {
    if (value == entry.name) {
      chip = entry.chip;
      return "";
    }
  }
  return "QVX_UART: " + value + ": not 8250, 16450 or 16550A";
}

std::string parseSwitch(const std::map<std::string, std::string>& environment,
                        const std::string& name, bool& on) {
  std::string value = valueOf(environment, name);
  on = value == "1";
  if (value.empty() || value == "0" || value == "1") return "";
  return name + ": " + value + ": not 0 or 1";
}

std::string describeConnect(const LineSetting& setting) {
  bool v6 = setting.host.find(':') != std::string::npos;
  std::string host = v6 ? "[" + setting.host + "]" : setting.host;
  bool raw = setting.kind == LineKind::connectRaw;
  return "connect:" + host + ":" + std::to_string(setting.port) + (raw ? ":raw" : "");
}

struct CharsetName {
  std::string_view name;
  CallerCharset charset;
};

constexpr CharsetName charsetNames[] = {
    {"", CallerCharset::cp437},
    {"cp437", CallerCharset::cp437},
    {"utf8", CallerCharset::utf8},
    {"auto", CallerCharset::probe},
};

std::string parseCharset(const std::map<std::string, std::string>& environment,
                         CallerCharset& charset) {
  std::string value = valueOf(environment, "QVX_CHARSET");
  for (const CharsetName& entry : charsetNames) {
    if (value == entry.name) {
      charset = entry.charset;
      return "";
    }
  }
  return "QVX_CHARSET: " + value + ": not cp437, utf8 or auto";
}

// The caller's terminal between the door and the line.
std::unique_ptr<Line> forTheCaller(std::unique_ptr<Line> line, CallerCharset charset) {
  if (!line) return line;
  return std::make_unique<CallerLine>(std::move(line), charset);
}

// The line as it reads in an error.
std::string describe(const LineSetting& setting) {
  switch (setting.kind) {
    case LineKind::stdio:
      return "stdio";
    case LineKind::telnetFd:
      return "fd:" + std::to_string(setting.fd);
    case LineKind::rawFd:
      return "fd:" + std::to_string(setting.fd) + ":raw";
    case LineKind::tty:
      return "tty:" + setting.path;
    case LineKind::listen:
      return "listen:" + setting.host + ":" + std::to_string(setting.port);
    case LineKind::connectTelnet:
    case LineKind::connectRaw:
      return describeConnect(setting);
    case LineKind::none:
      break;
  }
  return "";
}

std::string checkDescriptors(const LineSetting& setting) {
  for (int fd : descriptorsOf(setting)) {
    if (fcntl(fd, F_GETFD) == -1) return "descriptor " + std::to_string(fd) + " is not open";
  }
  return "";
}

// A caller's connection handed over by the BBS host belongs to the door: a
// program the sysop runs from the door must not inherit it.
void keepFromChildren(int fd) {
  fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);
}

// The door's call to its BBS host. One that does not come through is no
// fault of the wiring: the port has no carrier, as after a modem that never
// answered, and the reason goes to standard error.
std::unique_ptr<Line> dialLine(const LineSetting& setting, const std::string& portName) {
  std::string reason;
  UniqueFd fd = dialHost(setting.host, setting.port, reason);
  if (!fd) {
    tellSysop(portName + ": " + describe(setting) + ": " + reason);
    return std::make_unique<UnansweredLine>();
  }
  StreamEnds ends{fd.get(), fd.get(), true};
  fd.release();
  if (setting.kind == LineKind::connectRaw) return std::make_unique<StreamLine>(ends);
  return std::make_unique<TelnetLine>(ends);
}

std::unique_ptr<Line> openLine(const LineSetting& setting, const std::string& portName,
                               std::string& problem) {
  if (setting.kind == LineKind::telnetFd || setting.kind == LineKind::rawFd)
    keepFromChildren(setting.fd);
  switch (setting.kind) {
    case LineKind::stdio:
      return std::make_unique<StdioLine>();
    case LineKind::telnetFd:
      return std::make_unique<TelnetLine>(StreamEnds{setting.fd, setting.fd, true});
    case LineKind::rawFd:
      return std::make_unique<StreamLine>(StreamEnds{setting.fd, setting.fd, true});
    case LineKind::tty:
      return TtyLine::open(setting.path, problem);
    case LineKind::listen:
      return ListenLine::open(setting.host, setting.port, problem);
    case LineKind::connectTelnet:
    case LineKind::connectRaw:
      return dialLine(setting, portName);
    case LineKind::none:
      break;
  }
  return nullptr;
}

}  // namespace

LineWiring parseLineWiring(const std::map<std::string, std::string>& environment,
                           std::string& error) {
  LineWiring wiring;
  error = parseComs(environment, wiring.com);
  if (error.empty()) error = strayComs(environment);
  if (error.empty()) error = parseChip(environment, wiring.chip);
  if (error.empty()) error = parseSwitch(environment, "QVX_FOSSIL", wiring.fossil);
  if (error.empty()) error = parseSwitch(environment, "QVX_DIGI", wiring.digi);
  if (error.empty()) error = parseCharset(environment, wiring.charset);
  return wiring;
}

bool wiredToStdio(const std::map<std::string, std::string>& environment) {
  for (size_t i = 0; i < 4; ++i) {
    if (valueOf(environment, comName(i)) == "stdio") return true;
  }
  return false;
}

bool modemPossibleOn(const LineSetting& setting) {
  return setting.kind == LineKind::none || setting.kind == LineKind::tty;
}

std::array<std::unique_ptr<Line>, 4> openLines(const LineWiring& wiring, std::string& error) {
  std::array<std::unique_ptr<Line>, 4> lines;
  for (size_t i = 0; i < wiring.com.size(); ++i) {
    std::string problem = checkDescriptors(wiring.com[i]);
    if (!problem.empty()) {
      error = comName(i) + ": " + describe(wiring.com[i]) + ": " + problem;
      return {};
    }
  }
  for (size_t i = 0; i < wiring.com.size(); ++i) {
    std::string problem;
    lines[i] = forTheCaller(openLine(wiring.com[i], comName(i), problem), wiring.charset);
    if (!problem.empty()) {
      error = comName(i) + ": " + describe(wiring.com[i]) + ": " + problem;
      return {};
    }
  }
  return lines;
}

std::unique_ptr<Line> openInheritedLine(int fd, bool telnet, std::string& error,
                                        CallerCharset charset) {
  LineSetting setting;
  setting.kind = telnet ? LineKind::telnetFd : LineKind::rawFd;
  setting.fd = fd;
  error = checkDescriptors(setting);
  if (!error.empty()) return nullptr;
  return forTheCaller(openLine(setting, "", error), charset);
}

}  // namespace pc::host
