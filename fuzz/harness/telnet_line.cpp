// The telnet line on a socket. An input whose first byte is odd goes to the
// line as it is; otherwise it is a script of what a telnet client may send
// (data, commands, negotiation, subnegotiation of any length) and of what
// the door sends, and the door must hear exactly the data, with CR LF and
// CR NUL folded to CR, and the caller get exactly the door's bytes.
#include "pc/host/telnet_line.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "fuzz/support/fuzz_run.h"
#include "fuzz/support/line_pump.h"

namespace {

constexpr uint8_t iac = 255, sb = 250, se = 240, will = 251;
constexpr uint8_t cr = 13, lf = 10, nul = 0;
constexpr uint8_t firstCommand = 241;  // NOP; up to GA (249)
constexpr int commandCount = 9;
constexpr size_t maxRun = 16;

std::unique_ptr<pc::host::StreamLine> telnetLine(int fd) {
  return std::make_unique<pc::host::TelnetLine>(pc::host::StreamEnds{fd, fd, true});
}

// A script of the caller's and the door's bytes, and what each side must get.
struct Script {
  std::string callerSends, doorSends;
  std::string data;  // the caller's data bytes, before the folding of CR
  size_t longestSub = 0;
};

// Reads one step of the script from the input; false at its end.
class ScriptReader {
 public:
  explicit ScriptReader(std::string_view in) : in_(in) {}
  bool step(Script& s);

 private:
  uint8_t next() { return at_ < in_.size() ? uint8_t(in_[at_++]) : 0; }
  void sendEscaped(std::string& to, uint8_t b) {
    to += char(b);
    if (b == iac) to += char(iac);
  }
  std::string_view in_;
  size_t at_ = 0;
};

bool ScriptReader::step(Script& s) {
  if (at_ >= in_.size()) return false;
  switch (next() % 5) {
    case 0: {  // a run of data
      const size_t n = next() % maxRun + 1;
      for (size_t i = 0; i < n; ++i) {
        const uint8_t b = next();
        sendEscaped(s.callerSends, b);
        s.data += char(b);
      }
      break;
    }
    case 1:  // a two-byte command
      s.callerSends += {char(iac), char(firstCommand + next() % commandCount)};
      break;
    case 2:  // WILL, WONT, DO or DONT an option
      s.callerSends += {char(iac), char(will + next() % 4), char(next())};
      break;
    case 3: {  // a subnegotiation: option, length (16 bits), one byte repeated
      const uint8_t option = next();
      const size_t length = next() | size_t(next()) << 8;
      const uint8_t fill = next();
      s.longestSub = std::max(s.longestSub, length);
      s.callerSends += {char(iac), char(sb), char(option)};
      for (size_t i = 0; i < length; ++i) sendEscaped(s.callerSends, fill);
      s.callerSends += {char(iac), char(se)};
      break;
    }
    default: {  // the door sends a run
      const size_t n = next() % maxRun + 1;
      for (size_t i = 0; i < n; ++i) s.doorSends += char(next());
      break;
    }
  }
  return true;
}

// The data as the door hears it: a LF or NUL right after a CR is dropped.
std::string folded(std::string_view data) {
  std::string out;
  bool afterCr = false;
  for (char c : data) {
    const uint8_t b = uint8_t(c);
    if (!(afterCr && (b == lf || b == nul))) out += c;
    afterCr = b == cr;
  }
  return out;
}

// The data bytes of what the caller got: commands skipped, IAC IAC as 255.
std::string callerData(std::string_view got) {
  std::string out;
  for (size_t i = 0; i < got.size(); ++i) {
    const uint8_t b = uint8_t(got[i]);
    if (b != iac) {
      out += got[i];
      continue;
    }
    const uint8_t command = i + 1 < got.size() ? uint8_t(got[i + 1]) : 0;
    if (command == iac) {
      out += got[++i];
    } else if (command == sb) {
      i = got.find(std::string{char(iac), char(se)}, i);
      if (i == std::string_view::npos) break;
      ++i;
    } else {
      i += command >= will ? 2 : 1;
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] % 2) {
    qvxfuzz::pumpLine(telnetLine, rest, rest);
    return 0;
  }
  Script s;
  ScriptReader reader(rest);
  while (reader.step(s)) {
  }
  const qvxfuzz::PumpResult r = qvxfuzz::pumpLine(telnetLine, s.callerSends, s.doorSends);
  if (std::getenv("QVX_FUZZ_SHOW")) {
    std::fprintf(stderr, "longest subnegotiation %zu, data %zu, heard %zu\n", s.longestSub,
                 s.data.size(), r.doorGot.size());
  }
  qvxfuzz::check(r.finished, "every byte went through");
  qvxfuzz::check(r.carrier, "the caller is still there");
  qvxfuzz::check(r.doorGot == folded(s.data), "the door hears the caller's data");
  qvxfuzz::check(callerData(r.callerGot) == s.doorSends, "the caller gets the door's bytes");
  return 0;
}
