// The change count of every Linux line, on real sockets, pipes and a
// pseudo-terminal: through a call's whole course (the caller types, stops and
// starts reading and hangs up; the door sends, reads, drives RTS and DTR and
// hangs up; the line is serviced), whenever an answer differs from the last
// look the count has moved, and a line that counts stays still between looks.
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>

#include "pc/host/caller_line.h"
#include "pc/host/connect_line.h"
#include "pc/host/listen_line.h"
#include "pc/host/shared_line.h"
#include "pc/host/stdio_line.h"
#include "pc/host/stream_line.h"
#include "pc/host/telnet_line.h"
#include "pc/host/tty_line.h"
#include "tests/pc/host_line_cases.h"
#include "tests/pc/host_line_peer.h"

namespace pc::host {
namespace {

using pc_test::PrintTo;
using pc_test::readNow;
using pc_test::setNonBlocking;
using pc_test::writeAll;

// A line under test and the caller's ends of it.
struct Rig {
  std::shared_ptr<void> owned;        // what line is, or is part of
  std::unique_ptr<SharedLine> share;  // when the line is a tap
  Line* line = nullptr;
  UniqueFd callerWrites;  // the caller's bytes go in here
  UniqueFd callerReads;   // the door's come out here (the same for a socket)
  // Where the caller reads from.
  int readFd() const { return callerReads ? callerReads.get() : callerWrites.get(); }
};

Rig own(std::shared_ptr<Line> line, UniqueFd caller) {
  Rig rig;
  rig.line = line.get();
  rig.owned = std::move(line);
  setNonBlocking(caller.get());
  rig.callerWrites = std::move(caller);
  return rig;
}

Rig socketRig(const std::function<std::unique_ptr<Line>(StreamEnds)>& make) {
  pc_test::SocketPair pair = pc_test::makeSocketPair();
  int fd = pair.line.release();
  return own(make({fd, fd, true}), std::move(pair.caller));
}

Rig rawRig() {
  return socketRig([](StreamEnds ends) { return std::make_unique<StreamLine>(ends); });
}

Rig telnetRig() {
  return socketRig([](StreamEnds ends) { return std::make_unique<TelnetLine>(ends); });
}

Rig callerRig(CallerCharset charset, bool telnet) {
  return socketRig([=](StreamEnds ends) -> std::unique_ptr<Line> {
    std::unique_ptr<Line> inner;
    if (telnet) {
      inner = std::make_unique<TelnetLine>(ends);
    } else {
      inner = std::make_unique<StreamLine>(ends);
    }
    return std::make_unique<CallerLine>(std::move(inner), charset);
  });
}

// The standard streams as two pipes, which the line leaves open.
struct StdioOnPipes {
  StdioOnPipes(int in, int out) : inEnd(in), outEnd(out), line(in, out) {}
  UniqueFd inEnd, outEnd;
  StdioLine line;
};

Rig stdioRig() {
  int in[2], out[2];
  pipe2(in, O_CLOEXEC);
  pipe2(out, O_CLOEXEC);
  auto holder = std::make_shared<StdioOnPipes>(in[0], out[1]);
  Rig rig;
  rig.line = &holder->line;
  rig.owned = std::move(holder);
  rig.callerWrites = UniqueFd(in[1]);
  rig.callerReads = UniqueFd(out[0]);
  setNonBlocking(in[1]);
  setNonBlocking(out[0]);
  return rig;
}

Rig listenRig() {
  std::string error;
  std::unique_ptr<ListenLine> listening = ListenLine::open("127.0.0.1", 0, error);
  if (!listening) return {};
  std::string address = listening->address();
  uint16_t port = uint16_t(std::stoi(address.substr(address.rfind(':') + 1)));
  UniqueFd caller = dialHost("127.0.0.1", port, error);
  return own(std::move(listening), std::move(caller));
}

Rig unansweredRig() {
  Rig rig;
  auto line = std::make_shared<UnansweredLine>();
  rig.line = line.get();
  rig.owned = std::move(line);
  return rig;
}

Rig ttyRig() {
  int master = -1, terminal = -1;
  if (openpty(&master, &terminal, nullptr, nullptr, nullptr) != 0) return {};
  std::string error;
  std::unique_ptr<TtyLine> line = TtyLine::open(ttyname(terminal), error);
  close(terminal);
  return own(std::move(line), UniqueFd(master));
}

Rig tapRig() {
  Rig rig = rawRig();
  rig.share = std::make_unique<SharedLine>(*rig.line);
  rig.line = &rig.share->addTap();
  return rig;
}

struct KindCase {
  const char* name;
  Rig (*make)();
  bool counts;  // whether the line counts its changes
};

// What a line answers.
struct Look {
  size_t available, room;
  bool carrier, clearToSend, dataSetReady;
  uint8_t modemSignals;
  bool operator==(const Look&) const = default;
};

Look lookAt(const Line& line) {
  return {line.available(),   line.room(),         line.carrier(),
          line.clearToSend(), line.dataSetReady(), line.modemSignals()};
}

// Runs the door's and the caller's events on a line and checks its count
// after every one.
class Watcher {
 public:
  explicit Watcher(Rig& rig, bool counts) : rig_(rig), counts_(counts) {
    changes_ = rig_.line->changes();
    look_ = lookAt(*rig_.line);
  }

  void step(const char* what, const std::function<void(Line&)>& event) {
    event(*rig_.line);
    uint64_t changes = rig_.line->changes();
    Look look = lookAt(*rig_.line);
    if (!(look == look_)) {
      EXPECT_NE(changes, changes_) << "answers changed at " << what << ", the count did not";
    }
    if (counts_) {
      EXPECT_EQ(rig_.line->changes(), changes) << "moved between looks after " << what;
    }
    changes_ = rig_.line->changes();
    look_ = look;
    ++steps_;
  }
  // Services, a step each, until done or a few hundred rounds.
  void serviceUntil(const char* what, const std::function<bool()>& done) {
    for (int i = 0; i < serviceRounds && !done(); ++i) {
      std::vector<pollfd> fds;
      rig_.line->addFds(fds);
      poll(fds.data(), fds.size(), pollWaitMs);
      step(what, [](Line& line) { line.service(); });
    }
  }
  int steps() const { return steps_; }

 private:
  static constexpr int serviceRounds = 300;
  static constexpr int pollWaitMs = 10;
  Rig& rig_;
  bool counts_;
  uint64_t changes_ = 0;
  Look look_{};
  int steps_ = 0;
};

// How the call ends.
enum class Ending { callerHangsUp, doorDropsDtr };

// Services while RTS is low: enough for the caller's byte to have come.
constexpr int heldServices = 5;

class LineChanges : public testing::TestWithParam<std::tuple<KindCase, Ending>> {};

TEST_P(LineChanges, MoveWheneverAnAnswerDoesAndOnlyThenWhenCounted) {
  const auto& [kind, ending] = GetParam();
  Rig rig = kind.make();
  ASSERT_NE(rig.line, nullptr);
  EXPECT_EQ(rig.line->countsChanges(), kind.counts);
  pc_test::IgnoreSigpipe ignore;
  Watcher w(rig, kind.counts);
  bool wired = bool(rig.callerWrites);
  auto callerReads = [&] {
    if (wired) readNow(rig.readFd());
  };
  uint8_t bytes[64];
  const uint8_t text[] = "welcome\xFF\xCD";

  w.step("service", [](Line& line) { line.service(); });
  w.step("DTR up", [](Line& line) { line.setDataTerminalReady(true); });
  w.step("RTS up", [](Line& line) { line.setRequestToSend(true); });
  w.serviceUntil("the caller comes", [&] { return !wired || rig.line->carrier(); });
  callerReads();
  if (wired) writeAll(rig.callerWrites.get(), "hello");
  w.serviceUntil("the caller types", [&] { return !wired || rig.line->available() >= 5; });
  w.step("receive 2", [&](Line& line) { line.receive(bytes, 2); });
  w.step("receive the rest", [&](Line& line) { line.receive(bytes, sizeof bytes); });
  w.step("send", [&](Line& line) { line.send(text, sizeof text - 1); });
  w.step("service", [](Line& line) { line.service(); });
  callerReads();
  w.step("RTS down", [](Line& line) { line.setRequestToSend(false); });
  if (wired) writeAll(rig.callerWrites.get(), "k");
  for (int i = 0; i < heldServices; ++i) {
    w.step("service while RTS holds the caller", [](Line& line) { line.service(); });
  }
  w.step("RTS up", [](Line& line) { line.setRequestToSend(true); });
  w.serviceUntil("the caller types", [&] { return !wired || rig.line->available() > 0; });
  w.step("receive", [&](Line& line) { line.receive(bytes, sizeof bytes); });

  // The caller stops reading, and starts again.
  const std::vector<uint8_t> block(100, 'x');
  for (int i = 0; i < 2000 && rig.line->room() > 0; ++i) {
    w.step("send while the caller does not read",
           [&](Line& line) { line.send(block.data(), block.size()); });
  }
  w.step("service while held back", [](Line& line) { line.service(); });
  w.serviceUntil("the caller reads again", [&] {
    callerReads();
    return rig.line->clearToSend() && rig.line->room() > 0;
  });

  if (ending == Ending::callerHangsUp) {
    rig.callerWrites.reset();
    rig.callerReads.reset();
    w.serviceUntil("the caller hangs up", [&] { return !rig.line->carrier(); });
  }
  w.step("DTR down", [](Line& line) { line.setDataTerminalReady(false); });
  w.step("send after the end", [&](Line& line) { line.send(text, sizeof text - 1); });
  w.step("service after the end", [](Line& line) { line.service(); });
  if (ending == Ending::callerHangsUp) {
    EXPECT_FALSE(rig.line->carrier());
  }
}

const KindCase kinds[] = {
    {"Raw", rawRig, true},
    {"Telnet", telnetRig, true},
    {"Stdio", stdioRig, true},
    {"CallerCp437", [] { return callerRig(CallerCharset::cp437, false); }, true},
    {"CallerUtf8Telnet", [] { return callerRig(CallerCharset::utf8, true); }, true},
    {"Listen", listenRig, true},
    {"Unanswered", unansweredRig, true},
    {"Tty", ttyRig, false},
    {"SharedTap", tapRig, true},
};

INSTANTIATE_TEST_SUITE_P(Kinds, LineChanges,
                         testing::Combine(testing::ValuesIn(kinds),
                                          testing::Values(Ending::callerHangsUp,
                                                          Ending::doorDropsDtr)),
                         [](const auto& paramInfo) {
                           return std::string(std::get<0>(paramInfo.param).name) +
                                  (std::get<1>(paramInfo.param) == Ending::callerHangsUp
                                       ? "CallerHangsUp"
                                       : "DoorDropsDtr");
                         });

// What one tap's user does moves the other tap's count wherever the other
// tap's answers change: the line's room as one sends, the input as it
// passes from one tap to the other.
TEST(SharedTapChanges, WhatTheOtherTapDoesMovesTheCount) {
  pc_test::IgnoreSigpipe ignore;
  Rig rig = rawRig();
  SharedLine share(*rig.line);
  Line& uart = share.addTap();
  Line& driver = share.addTap();
  ASSERT_TRUE(uart.countsChanges());
  uart.setDataTerminalReady(true);
  writeAll(rig.callerWrites.get(), "hi");
  for (int i = 0; i < 1000 && uart.available() < 2; ++i) uart.service();
  ASSERT_EQ(uart.available(), 2u);

  uint64_t before = uart.changes();
  driver.setDataTerminalReady(true);  // the driver's user takes the input
  EXPECT_EQ(uart.available(), 0u);
  EXPECT_NE(uart.changes(), before);

  before = uart.changes();
  size_t room = uart.room();
  const uint8_t text[] = "welcome";
  driver.send(text, sizeof text - 1);
  EXPECT_NE(uart.room(), room);
  EXPECT_NE(uart.changes(), before);

  before = driver.changes();
  uart.setDataTerminalReady(true);  // and back
  EXPECT_EQ(driver.available(), 0u);
  EXPECT_NE(driver.changes(), before);
}

}  // namespace
}  // namespace pc::host
