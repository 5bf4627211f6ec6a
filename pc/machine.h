// The PC that the door runs on: vector table, interrupt flag, I/O ports,
// devices and clock, with hardware interrupts delivered on the main thread
// at service points (port access, the end of an InterruptsOff section,
// service, idle and delay). One machine is current at a time; the free
// functions below act on it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pc/ansi_console.h"
#include "pc/child_programs.h"
#include "pc/clock.h"
#include "pc/dos.h"
#include "pc/keyboard.h"
#include "pc/local_console.h"
#include "pc/pic.h"
#include "pc/program.h"
#include "pc/registers.h"
#include "pc/speaker.h"
#include "pc/video.h"

namespace pc {

class PortWiring;

// Something on the host side that the machine polls: a line to the caller,
// the signal pipe. addFds names what to wait on; service pulls whatever is
// ready without blocking.
class HostSource {
 public:
  virtual ~HostSource() = default;
  virtual void addFds(std::vector<pollfd>& fds) = 0;
  virtual void service() = 0;
  // Whether the machine must look again within a tick with no descriptor
  // to wake it: bytes already held that a device would take, or a line
  // whose carrier is gone, which the program watches tick by tick.
  virtual bool pending() const { return false; }
  // Just before the machine sleeps: a device hands its line what it still
  // holds, so that the line's descriptors wake the machine to send it.
  virtual void beforeWait() {}
};

// What a device may leave the machine to answer at one of its ports, so
// that the commonest accesses cost no call to it: a read that gives value
// while the count at count stands at at, and a write of unchanged, which
// would change nothing. The device keeps it true after each of its own
// accesses; the machine clears it whenever the ports are mapped again.
struct PortShortcut {
  const uint64_t* count = nullptr;  // no read shortcut while null
  uint64_t at = 0;
  uint8_t value = 0;
  int16_t unchanged = -1;  // no write shortcut while negative
};

// A device on the I/O bus.
class PortDevice {
 public:
  virtual ~PortDevice() = default;
  virtual uint8_t read(uint16_t port) = 0;
  virtual void write(uint16_t port, uint8_t value) = 0;
};

class Machine;

// The machine's own service behind a vector (timer, video, keyboard, DOS),
// as the BIOS and DOS install it. A hook that chains to one can tell it from
// anybody else's handler with isBiosService.
struct BiosService {
  Machine* machine;
  uint8_t vector;
  void operator()(Registers& r) const;
};
inline bool isBiosService(const Handler& h) {
  return h.target<BiosService>() != nullptr;
}

struct MachineOptions {
  std::unique_ptr<Clock> clock;           // simulated, from 01/01/1993, when none
  std::unique_ptr<LocalConsole> console;  // headless when none
  std::map<std::string, std::string> environment;
  std::unique_ptr<ChildPrograms> childPrograms;  // no child program starts when none
  // Sleep through the ticks the tick watch says nobody needs (see
  // setTickWatch) and deliver them late, in order, on waking. Off, the
  // machine wakes for every tick.
  bool sleepThroughQuietTicks = false;
  // Whether anybody can type at the local keyboard: a real process without a
  // local screen has nobody there; a machine of the tests has its keys typed.
  bool localKeyboard = true;
  // Whether the process's standard output is the caller's line (a port wired
  // to the standard streams): then nothing meant for the sysop goes there.
  bool standardOutputIsCallers = false;
};

class Machine {
 public:
  explicit Machine(MachineOptions options = {});
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Video& video() { return video_; }
  Keyboard& keyboard() { return keyboard_; }
  AnsiConsole& ansi() { return ansi_; }
  Speaker& speaker() { return speaker_; }
  Pic& pic() { return pic_; }
  Dos& dos() { return *dos_; }
  Clock& clock() { return *clock_; }
  LocalConsole& console() { return *console_; }
  // Where DOS load and execute starts a program (pc/child_programs.h); null
  // when nothing can be started.
  ChildPrograms* childPrograms() const { return childPrograms_.get(); }
  // What the program registered with atExit.
  ExitList& exitList() { return exitList_; }
  // The host's way to wire a port to an inherited descriptor (pc/port_wiring.h);
  // null when there is none.
  PortWiring* portWiring() const { return portWiring_; }
  void setPortWiring(PortWiring* wiring) { portWiring_ = wiring; }
  // What the host said of the process at the start (MachineOptions).
  bool localKeyboard() const { return localKeyboard_; }
  bool standardOutputIsCallers() const { return standardOutputIsCallers_; }

  // Vector table.
  Handler getVector(uint8_t n) const { return vectors_[n] ? *vectors_[n] : Handler{}; }
  void setVector(uint8_t n, Handler h);
  // A handler may replace its own vector while it runs: setVector keeps it
  // until the calls are over, however they end. The table holds no empty
  // handler (setVector leaves none). The door makes a call for every byte
  // it sends through a driver, so a call is inline: a count up, the call
  // and a count down.
  void intr(uint8_t n, Registers& r) {
    const Handler* handler = vectors_[n].get();
    if (!handler) return;
    CallRunning running(*this);
    (*handler)(r);
  }

  // I/O ports; an address without a device reads FFh. A port access is a
  // service point.
  uint8_t inp(uint16_t port) {
    uint8_t value;
    if (port < ioSpace) {
      const PortSlot& slot = portTable_[port];
      const PortShortcut& shortcut = slot.shortcut;
      if (shortcut.count && *shortcut.count == shortcut.at) {
        value = shortcut.value;
      } else {
        value = slot.device ? slot.device->read(port) : readOther(port);
      }
    } else {
      value = readOther(port);
    }
    if (interruptsOn_ && handlerDepth_ == 0 && !servicing_) servicePoint();
    return value;
  }
  void outp(uint16_t port, uint8_t value) {
    if (port >= ioSpace) {
      writeOther(port, value);
    } else if (const PortSlot& slot = portTable_[port]; slot.shortcut.unchanged != value) {
      if (slot.device) {
        slot.device->write(port, value);
      } else {
        writeOther(port, value);
      }
    }
    if (interruptsOn_ && handlerDepth_ == 0 && !servicing_) servicePoint();
  }
  void mapPorts(uint16_t first, uint16_t last, PortDevice* device);
  // The shortcut of a port while the device is mapped there, else null;
  // good until the ports are mapped again, which moves mappings().
  PortShortcut* shortcutAt(uint16_t port, const PortDevice* device) {
    if (port >= ioSpace || portTable_[port].device != device) return nullptr;
    return &portTable_[port].shortcut;
  }
  uint64_t mappings() const { return mappings_; }

  // The interrupt flag.
  void cli() { interruptsOn_ = false; }
  void sti();
  bool interruptsEnabled() const { return interruptsOn_; }
  // Whether a hardware interrupt's handler is running.
  bool inInterruptHandler() const { return handlerDepth_ > 0; }

  // Service points.
  void service();
  void idle();
  // As idle, but awake again by the given time of the clock at the latest.
  void idleUntil(int64_t micros);
  void delay(unsigned ms);
  // Before the program gives its time away (a child program runs): every
  // device hands its line what it still holds, and every line the host what
  // it was sent, as far as the host takes it now.
  void handOver();

  // Host side.
  void addSource(HostSource* source);
  void removeSource(HostSource* source);
  // A resident program (a TSR): the machine keeps it, and polls it as a host
  // source, for the rest of its life.
  HostSource& addResident(std::unique_ptr<HostSource> resident);
  // A host event at a time of the machine's clock (scripted tests).
  void at(int64_t micros, std::function<void()> event);
  void after(unsigned ms, std::function<void()> event);
  // Ctrl-Break from the host: int 23h runs at the next service point, once
  // for every request.
  void requestBreak() { ++breakPending_; }
  // The host asks the program to end (SIGHUP, SIGTERM): the listeners run at
  // the next service point.
  void requestHangup() { hangupPending_ = true; }
  void onHangup(std::function<void()> listener) { hangupListeners_.push_back(std::move(listener)); }

  // Whether a modem may be behind COM n (0 for COM1): yes on a PC and on a
  // serial device; no where the host wired a socket or a stream, which has
  // no modem to hang up or to command. A number beyond COM4 may have one.
  void setModemPossible(size_t com, bool possible);
  bool modemPossible(size_t com) const { return com >= comPorts || modemPossible_[com]; }

  // The tick handler's word on the coming ticks: the watch answers, when the
  // machine would sleep, which coming tick (1 for the next) is the first
  // whose handler changes something a caller, the sysop or a file could
  // see. The ticks before it are delivered late, on waking. None: every one.
  void setTickWatch(std::function<uint64_t()> watch) { tickWatch_ = std::move(watch); }
  // Waits in idle and delay so far, for benchmarks and tests.
  uint64_t waits() const { return waits_; }

  // Timer ticks delivered on IRQ 0 so far.
  uint64_t ticks() const { return ticksDelivered_; }
  // Microseconds at which tick n falls (1193182 / 65536 Hz).
  static int64_t tickTime(uint64_t n);

 private:
  void installBios();
  void deliverInterrupts();
  void deliverTicks();
  void deliverTicksUpTo(int64_t micros);
  void wait(int64_t deadline);
  uint64_t quietTicks();
  void servicePoint();
  std::vector<pollfd> pollFds();
  void runDueEvents();
  void pollHost();
  void render();
  int64_t nextDeadline(int64_t limit);

  std::unique_ptr<Clock> clock_;
  std::unique_ptr<LocalConsole> console_;
  Video video_;
  Keyboard keyboard_;
  AnsiConsole ansi_;
  Speaker speaker_;
  Pic pic_;
  std::unique_ptr<Dos> dos_;
  std::unique_ptr<ChildPrograms> childPrograms_;
  ExitList exitList_;
  // A handler replaced while calls are running (it may be one of them) is
  // kept until the last of them returns.
  std::array<std::shared_ptr<const Handler>, 256> vectors_;
  std::vector<std::shared_ptr<const Handler>> replaced_;
  int callDepth_ = 0;  // int calls running
  struct CallRunning {
    Machine& m;
    explicit CallRunning(Machine& machine) : m(machine) { ++m.callDepth_; }
    ~CallRunning() {
      if (--m.callDepth_ == 0 && !m.replaced_.empty()) m.releaseReplaced();
    }
    CallRunning(const CallRunning&) = delete;
    CallRunning& operator=(const CallRunning&) = delete;
  };
  // Lets go of the replaced handlers once no call runs; out of line.
  [[gnu::noinline]] void releaseReplaced();
  struct PortRange {
    uint16_t first, last;
    PortDevice* device;
  };
  // The device at each address of the PC's 10-bit I/O space, looked up on
  // every access; the ranges keep what lies above it.
  static constexpr uint16_t ioSpace = 0x400;
  struct PortSlot {
    PortDevice* device = nullptr;
    PortShortcut shortcut;
  };
  std::array<PortSlot, ioSpace> portTable_{};
  uint64_t mappings_ = 0;  // mapPorts calls so far
  std::vector<PortRange> ports_;
  // The chips on the board, and devices mapped above the table.
  uint8_t readOther(uint16_t port);
  void writeOther(uint16_t port, uint8_t value);
  std::vector<HostSource*> sources_;
  std::vector<std::unique_ptr<HostSource>> residents_;
  PortWiring* portWiring_ = nullptr;
  std::multimap<int64_t, std::function<void()>> events_;
  std::vector<std::function<void()>> hangupListeners_;
  static constexpr size_t comPorts = 4;
  std::array<bool, comPorts> modemPossible_ = {true, true, true, true};
  std::function<uint64_t()> tickWatch_;
  bool sleepThroughQuietTicks_;
  bool localKeyboard_;
  bool standardOutputIsCallers_;
  uint64_t waits_ = 0;
  // Where the last chosen sleep ended: the ticks up to here are owed in
  // full, however late the machine wakes.
  int64_t chosenUntil_ = std::numeric_limits<int64_t>::min();
  bool interruptsOn_ = true;
  int handlerDepth_ = 0;  // hardware interrupt handlers running
  bool servicing_ = false;
  unsigned breakPending_ = 0;  // Ctrl-Breaks requested and not yet delivered
  bool hangupPending_ = false;
  uint64_t ticksDelivered_ = 0;
  uint64_t nextTick_ = 1;    // the tick the timer raises next
  bool tickRaised_ = false;  // IRQ 0 raised and not yet taken by the CPU
  uint64_t renderedGeneration_ = ~uint64_t(0);
  static constexpr unsigned accessesPerClockRead = 32;
  unsigned accessesSinceClock_ = 0;
};

// The current machine; made current by its constructor.
namespace detail {
extern Machine* currentMachine;
[[noreturn]] void noMachine();
}  // namespace detail
inline Machine& machine() {
  if (!detail::currentMachine) detail::noMachine();
  return *detail::currentMachine;
}

inline Handler getVector(uint8_t n) {
  return machine().getVector(n);
}
inline void setVector(uint8_t n, Handler h) {
  machine().setVector(n, std::move(h));
}
inline void intr(uint8_t n, Registers& r) {
  machine().intr(n, r);
}
// The port accesses are the door's hottest calls, and a program makes its
// machine before any: they go to it without machine()'s check.
inline uint8_t inp(uint16_t port) {
  return detail::currentMachine->inp(port);
}
inline void outp(uint16_t port, uint8_t value) {
  detail::currentMachine->outp(port, value);
}
inline void cli() {
  machine().cli();
}
inline void sti() {
  machine().sti();
}
inline void service() {
  machine().service();
}
inline void idle() {
  machine().idle();
}
inline void delay(unsigned ms) {
  machine().delay(ms);
}
inline bool modemPossible(size_t com) {
  return machine().modemPossible(com);
}

// cli for the lifetime of the guard; the interrupt flag comes back as it was,
// and a pending interrupt is delivered when it comes back on.
class InterruptsOff {
 public:
  InterruptsOff() : wasOn_(machine().interruptsEnabled()) { machine().cli(); }
  ~InterruptsOff() {
    if (wasOn_) machine().sti();
  }
  InterruptsOff(const InterruptsOff&) = delete;
  InterruptsOff& operator=(const InterruptsOff&) = delete;

 private:
  bool wasOn_;
};

}  // namespace pc
