// The machine: vector table, interrupt flag, I/O bus, the timer's tick and
// the service points at which the host is polled and hardware interrupts
// reach their handlers, all on the program's one thread.
#include "pc/machine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace pc {
namespace detail {

Machine* currentMachine = nullptr;

void noMachine() {
  std::fputs("pc::machine(): no machine has been made\n", stderr);
  std::abort();
}

}  // namespace detail
namespace {

using detail::currentMachine;

// The 8253 timer's input clock and the BIOS's divisor for channel 0.
constexpr int64_t timerHz = 1193182;
constexpr int64_t tickDivisor = 65536;
constexpr int64_t microsPerSecond = 1'000'000;
constexpr int64_t tickCycleMicros = tickDivisor * microsPerSecond;  // timerHz ticks take this long

// The 8259 keeps one request per line: when the host stalls (a child
// program, a stopped process) the ticks of more than this long ago are lost,
// as on a PC that kept interrupts off that long. A sleep the machine chose
// loses none of its ticks.
constexpr int64_t maxTickBacklogMicros = microsPerSecond;

constexpr uint8_t timerVector = 0x08, videoVector = 0x10, keyboardVector = 0x16;
constexpr uint8_t dosVector = 0x21, breakVector = 0x23;
constexpr uint16_t picCommand = 0x20, picData = 0x21, nonSpecificEoi = 0x20;
constexpr uint16_t timer2Port = 0x42, timerControl = 0x43, speakerPort = 0x61;

bool isPicPort(uint16_t port) {
  return port == picCommand || port == picData;
}
bool isSpeakerPort(uint16_t port) {
  return port == timer2Port || port == timerControl || port == speakerPort;
}

// The first tick that falls at or after the given time.
uint64_t firstTickFrom(int64_t micros) {
  int64_t cycles = micros / tickCycleMicros;
  int64_t rest = micros % tickCycleMicros;
  auto n = uint64_t(cycles * timerHz + rest * timerHz / tickCycleMicros);
  while (Machine::tickTime(n) < micros) ++n;
  return n;
}

// Clears a flag when the scope ends, however it ends.
struct ClearOnExit {
  bool& flag;
  ~ClearOnExit() { flag = false; }
};

}  // namespace

Machine::Machine(MachineOptions options)
    : clock_(options.clock ? std::move(options.clock) : makeSimulatedClock(DateTime{})),
      console_(options.console ? std::move(options.console) : makeHeadlessConsole()),
      dos_(std::make_unique<Dos>(ansi_, *clock_, std::move(options.environment))),
      childPrograms_(std::move(options.childPrograms)),
      sleepThroughQuietTicks_(options.sleepThroughQuietTicks),
      localKeyboard_(options.localKeyboard),
      standardOutputIsCallers_(options.standardOutputIsCallers) {
  video_.setBell([this] { console_->bell(); });
  speaker_.setBell([this] { console_->bell(); });
  installBios();
  currentMachine = this;
}

Machine::~Machine() {
  if (currentMachine == this) currentMachine = nullptr;
}

// Split at whole timer cycles so that the product stays inside 64 bits for
// any run time.
int64_t Machine::tickTime(uint64_t n) {
  auto cycles = int64_t(n / timerHz);
  auto rest = int64_t(n % timerHz);
  return cycles * tickCycleMicros + rest * tickCycleMicros / timerHz;
}

// The BIOS and DOS defaults. Int 23h does nothing: DOS would end the
// program, and every program of ours installs its own handler.
void Machine::installBios() {
  auto nothing = std::make_shared<const Handler>([](Registers&) {});
  vectors_.fill(nothing);
  for (uint8_t n : {timerVector, videoVector, keyboardVector, dosVector}) {
    setVector(n, BiosService{this, n});
  }
}

void BiosService::operator()(Registers& r) const {
  switch (vector) {
    case timerVector:
      machine->outp(picCommand, nonSpecificEoi);
      break;
    case videoVector:
      machine->video().service(r);
      break;
    case keyboardVector:
      machine->keyboard().service(r);
      break;
    case dosVector:
      machine->dos().service(r);
      break;
    default:
      break;
  }
}

void Machine::setVector(uint8_t n, Handler h) {
  if (callDepth_ > 0 && vectors_[n]) replaced_.push_back(std::move(vectors_[n]));
  vectors_[n] = h ? std::make_shared<const Handler>(std::move(h)) : nullptr;
}

void Machine::releaseReplaced() {
  replaced_.clear();
}

uint8_t Machine::readOther(uint16_t port) {
  if (isPicPort(port)) return pic_.read(port);
  if (isSpeakerPort(port)) return speaker_.read(port);
  for (const PortRange& range : ports_) {
    if (port >= ioSpace && port >= range.first && port <= range.last)
      return range.device->read(port);
  }
  return 0xFF;
}

void Machine::writeOther(uint16_t port, uint8_t value) {
  if (isPicPort(port)) {
    pic_.write(port, value);
  } else if (isSpeakerPort(port)) {
    speaker_.write(port, value);
  } else {
    for (const PortRange& range : ports_) {
      if (port >= ioSpace && port >= range.first && port <= range.last)
        range.device->write(port, value);
    }
  }
}

// A new range replaces whatever overlapped it; a null device leaves the
// addresses empty. Every shortcut goes: a device offers its own again at its
// next access.
void Machine::mapPorts(uint16_t first, uint16_t last, PortDevice* device) {
  std::erase_if(ports_, [&](const PortRange& r) { return r.first <= last && first <= r.last; });
  if (device) ports_.push_back({first, last, device});
  ++mappings_;
  portTable_.fill(PortSlot{});
  for (const PortRange& range : ports_) {
    for (uint32_t p = range.first; p <= range.last && p < ioSpace; ++p)
      portTable_[p].device = range.device;
  }
}

void Machine::setModemPossible(size_t com, bool possible) {
  if (com < comPorts) modemPossible_[com] = possible;
}

void Machine::sti() {
  interruptsOn_ = true;
  deliverTicks();
  deliverInterrupts();
}

// A port access is where device state changes (inp and outp come here when
// interrupts can be taken): the interrupts it raised and
// the ticks that fell due are taken here, as a CPU takes them between two
// instructions. The host is polled only by service, idle and delay, so a
// tight loop of port accesses costs no system calls beyond the clock.
void Machine::servicePoint() {
  // The clock is read on one access in 32: a tick is 55 ms, and a busy loop
  // of port accesses still takes it within microseconds.
  if (++accessesSinceClock_ >= accessesPerClockRead) {
    accessesSinceClock_ = 0;
    deliverTicks();
  }
  deliverInterrupts();
}

void Machine::service() {
  if (servicing_) return;
  servicing_ = true;
  ClearOnExit done{servicing_};
  pollHost();
  runDueEvents();
  while (breakPending_ > 0) {
    --breakPending_;
    Registers r;
    intr(breakVector, r);
  }
  if (hangupPending_) {
    hangupPending_ = false;
    auto listeners = hangupListeners_;
    for (auto& listener : listeners) listener();
  }
  deliverTicks();
  deliverInterrupts();
}

void Machine::idle() {
  wait(nextDeadline(std::numeric_limits<int64_t>::max()));
  service();
}

void Machine::idleUntil(int64_t micros) {
  wait(nextDeadline(micros));
  service();
}

void Machine::handOver() {
  for (HostSource* source : sources_) source->beforeWait();
  service();
}

void Machine::delay(unsigned ms) {
  int64_t target = clock_->nowMicros() + int64_t(ms) * 1000;
  service();
  while (clock_->nowMicros() < target) {
    wait(nextDeadline(target));
    service();
  }
}

// The ticks that fell before the wake (before the deadline, or before a
// descriptor or a signal ended the sleep) are taken first, so that they see
// the lines as they were while the machine slept; what woke it is serviced
// after them.
void Machine::wait(int64_t deadline) {
  for (HostSource* source : sources_) source->beforeWait();
  render();
  std::vector<pollfd> fds = pollFds();
  // With interrupts off nothing could take the ticks: that is a stall.
  if (interruptsOn_ && handlerDepth_ == 0) chosenUntil_ = deadline;
  clock_->waitUntil(deadline, fds);
  ++waits_;
  deliverTicksUpTo(std::min(clock_->nowMicros(), deadline) - 1);
}

void Machine::addSource(HostSource* source) {
  sources_.push_back(source);
}

void Machine::removeSource(HostSource* source) {
  std::erase(sources_, source);
}

HostSource& Machine::addResident(std::unique_ptr<HostSource> resident) {
  addSource(resident.get());
  residents_.push_back(std::move(resident));
  return *residents_.back();
}

void Machine::at(int64_t micros, std::function<void()> event) {
  events_.emplace(micros, std::move(event));
}

void Machine::after(unsigned ms, std::function<void()> event) {
  at(clock_->nowMicros() + int64_t(ms) * 1000, std::move(event));
}

// The timer raises IRQ 0 for each tick whose time has come, one at a time:
// the next only once the CPU has taken the last, so that ticks due while
// interrupts were off arrive later, each on its own.
void Machine::deliverTicks() {
  deliverTicksUpTo(clock_->nowMicros());
}

// The ticks that fall at or before the given time.
void Machine::deliverTicksUpTo(int64_t micros) {
  int64_t now = clock_->nowMicros();
  for (;;) {
    if (!tickRaised_) {
      int64_t due = tickTime(nextTick_);
      if (due > micros) return;
      if (due > chosenUntil_ && now - due > maxTickBacklogMicros) {
        nextTick_ = firstTickFrom(now - maxTickBacklogMicros);
      }
      ++nextTick_;
      tickRaised_ = true;
      pic_.raise(0);
    }
    deliverInterrupts();
    if (tickRaised_) return;
  }
}

// Every request the 8259 hands over reaches its handler with interrupts
// off; the flag comes back on when the handler returns, as with IRET. A
// handler that turns interrupts on itself is still never entered again
// before it returns.
void Machine::deliverInterrupts() {
  if (!interruptsOn_ || handlerDepth_ > 0) return;
  while (std::optional<uint8_t> vector = pic_.acknowledge()) {
    if (*vector == timerVector) {
      tickRaised_ = false;
      ++ticksDelivered_;
    }
    struct Return {
      Machine& m;
      ~Return() {
        m.interruptsOn_ = true;
        --m.handlerDepth_;
      }
    };
    ++handlerDepth_;
    interruptsOn_ = false;
    Return iret{*this};
    Registers r;
    intr(*vector, r);
  }
}

void Machine::runDueEvents() {
  while (!events_.empty() && events_.begin()->first <= clock_->nowMicros()) {
    std::function<void()> event = std::move(events_.begin()->second);
    events_.erase(events_.begin());
    event();
  }
}

// A source may remove itself, or another, while it is served.
void Machine::pollHost() {
  std::vector<HostSource*> sources = sources_;
  for (HostSource* source : sources) {
    if (std::find(sources_.begin(), sources_.end(), source) != sources_.end()) source->service();
  }
  ConsoleInput input = console_->readInput();
  for (uint16_t key : input.keys) keyboard_.type(key);
  if (input.ctrlBreak) requestBreak();
}

void Machine::render() {
  if (video_.generation() == renderedGeneration_) return;
  console_->render(video_);
  renderedGeneration_ = video_.generation();
}

// The earliest of the limit, the next tick that matters and the next host
// event. A tick already due waits for the CPU rather than for time, so the
// tick after it counts.
int64_t Machine::nextDeadline(int64_t limit) {
  uint64_t quiet = quietTicks();  // the watch may touch ports, which take ticks
  int64_t now = clock_->nowMicros();
  uint64_t next = nextTick_;
  if (tickTime(next) <= now) next = firstTickFrom(now + 1);
  int64_t tick = tickTime(next + quiet);
  int64_t deadline = std::min(limit, tick);
  if (!events_.empty()) deadline = std::min(deadline, events_.begin()->first);
  return deadline;
}

// How many coming ticks may pass before the machine wakes: none while a
// tick waits for the CPU or a source has work at hand.
uint64_t Machine::quietTicks() {
  if (!sleepThroughQuietTicks_ || !tickWatch_ || tickRaised_) return 0;
  for (HostSource* source : sources_) {
    if (source->pending()) return 0;
  }
  uint64_t first = tickWatch_();
  return first > 1 ? first - 1 : 0;
}

std::vector<pollfd> Machine::pollFds() {
  std::vector<pollfd> fds;
  if (int fd = console_->pollFd(); fd >= 0) fds.push_back({fd, POLLIN, 0});
  for (HostSource* source : sources_) source->addFds(fds);
  return fds;
}

}  // namespace pc
