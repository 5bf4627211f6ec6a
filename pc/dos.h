// DOS services of int 21h that the door uses: 02h display output, 40h write
// to a handle, 2Ah get date, 2Ch get time; and the DOS environment.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "pc/registers.h"

namespace pc {

class AnsiConsole;
class Clock;

class Dos {
 public:
  Dos(AnsiConsole& console, Clock& clock, std::map<std::string, std::string> environment);

  // The int 21h default handler.
  void service(Registers& r);

  // An environment variable. COMSPEC, which Linux does not set, comes from
  // SHELL or else names /bin/sh.
  std::optional<std::string> getenv(const std::string& name) const;

 private:
  AnsiConsole& console_;
  Clock& clock_;
  std::map<std::string, std::string> environment_;
};

}  // namespace pc
