// The int 14h drivers alone: MB/s of text sent with function 01h, one call
// per byte as the door sends, to a line whose caller reads as fast as it
// can; once on a line that counts its changes and once on one that does
// not (each answer may have changed at every look).
//
//   build/bench/int14_bench [MEGABYTES]
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "pc/int14_drivers.h"
#include "pc/int14_functions.h"
#include "pc/machine.h"

namespace {

constexpr size_t defaultMegabytes = 64;
constexpr size_t megabyte = 1000 * 1000;
constexpr size_t lineRoom = 512;  // what a host line takes at once
constexpr uint8_t firstByte = ' ', byteRun = 95;

// Takes all it is given and counts it; its room never runs out.
class SinkLine final : public pc::Line {
 public:
  explicit SinkLine(bool counts) { countChanges(counts); }
  uint64_t taken() const { return taken_; }

  size_t available() const override { return 0; }
  size_t receive(uint8_t*, size_t) override { return 0; }
  size_t room() const override { return lineRoom; }
  size_t send(const uint8_t*, size_t n) override {
    taken_ += n;
    return n;
  }
  bool carrier() const override { return true; }
  bool clearToSend() const override { return true; }
  bool dataSetReady() const override { return true; }
  void setDataTerminalReady(bool) override {}
  void setRequestToSend(bool) override {}
  void addFds(std::vector<pollfd>&) override {}
  void service() override {}

 private:
  uint64_t taken_ = 0;
};

struct Way {
  const char* name;
  void (*install)(pc::Machine&, std::array<pc::Line*, 4>);
  bool fossil;
};

uint16_t call(pc::Machine& machine, uint16_t ax) {
  pc::Registers r;
  r.ax = ax;
  r.dx = 0;
  machine.intr(pc::serialVector, r);
  return r.ax;
}

// Seconds to send bytes through the way's driver, as the door's display
// does: FOSSIL with break checking on, "DIGI" again after each time-out.
double run(const Way& way, bool counts, size_t bytes) {
  SinkLine line(counts);
  pc::Machine machine;
  way.install(machine, {&line, nullptr, nullptr, nullptr});
  if (way.fossil) call(machine, uint16_t(pc::fossil::breakControl << 8 | pc::fossil::checkBreaks));
  auto start = std::chrono::steady_clock::now();
  for (size_t i = 0; i < bytes; ++i) {
    uint16_t ax = uint16_t(pc::fossil::transmit << 8 | (firstByte + i % byteRun));
    while (!way.fossil && (call(machine, ax) >> 8) & pc::int14TimedOut) machine.idle();
    if (way.fossil) call(machine, ax);
  }
  machine.service();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (line.taken() != bytes)
    std::printf("  (the line took %llu bytes)\n", (unsigned long long)line.taken());
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  size_t megabytes = argc > 1 ? size_t(std::strtoul(argv[1], nullptr, 10)) : defaultMegabytes;
  size_t bytes = megabytes * megabyte;
  const Way ways[] = {{"FOSSIL", pc::installFossilDriver, true},
                      {"DIGI", pc::installDigiDriver, false}};
  for (const Way& way : ways) {
    for (bool counts : {true, false}) {
      double seconds = run(way, counts, bytes);
      std::printf("%-6s %-28s %8.1f MB/s\n", way.name,
                  counts ? "line counting its changes" : "line not counting changes",
                  double(bytes) / seconds / double(megabyte));
    }
  }
  return 0;
}
