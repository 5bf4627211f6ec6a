// The DOS functions of int 21h that the door calls, over the ANSI console
// and the machine's clock, and the program's environment.
#include "pc/dos.h"

#include "pc/ansi_console.h"
#include "pc/clock.h"

namespace pc {
namespace {

constexpr uint8_t displayOutput = 0x02;
constexpr uint8_t getDate = 0x2A;
constexpr uint8_t getTime = 0x2C;
constexpr uint8_t writeHandle = 0x40;

constexpr uint16_t standardOutput = 1, standardError = 2;
constexpr uint16_t invalidHandle = 6;  // DOS error code

}  // namespace

Dos::Dos(AnsiConsole& console, Clock& clock, std::map<std::string, std::string> environment)
    : console_(console), clock_(clock), environment_(std::move(environment)) {}

void Dos::service(Registers& r) {
  switch (r.ah()) {
    case displayOutput:
      console_.put(r.dl());
      r.setAl(r.dl());
      break;
    case writeHandle: {
      if (r.bx != standardOutput && r.bx != standardError) {
        r.ax = invalidHandle;
        r.carry = true;
        break;
      }
      const auto* bytes = static_cast<const uint8_t*>(r.dsdx);
      uint16_t count = bytes ? r.cx : 0;
      for (uint16_t i = 0; i < count; ++i) console_.put(bytes[i]);
      r.ax = count;
      r.carry = false;
      break;
    }
    case getDate: {
      DateTime now = clock_.localTime();
      r.cx = uint16_t(now.year);
      r.setDh(uint8_t(now.month));
      r.setDl(uint8_t(now.day));
      r.setAl(uint8_t(now.weekday));
      break;
    }
    case getTime: {
      DateTime now = clock_.localTime();
      r.setCh(uint8_t(now.hour));
      r.setCl(uint8_t(now.minute));
      r.setDh(uint8_t(now.second));
      r.setDl(uint8_t(now.hundredths));
      break;
    }
    default:
      break;
  }
}

std::optional<std::string> Dos::getenv(const std::string& name) const {
  if (auto it = environment_.find(name); it != environment_.end()) return it->second;
  if (name != "COMSPEC") return std::nullopt;
  if (auto shell = environment_.find("SHELL"); shell != environment_.end()) return shell->second;
  return "/bin/sh";
}

}  // namespace pc
