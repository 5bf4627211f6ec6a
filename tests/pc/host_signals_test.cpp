// Host signals reaching the machine through the signal source's pipe.
#include <gtest/gtest.h>
#include <signal.h>

#include "pc/host/signals.h"

namespace pc::host {
namespace {

constexpr uint8_t ctrlBreakVector = 0x23;

class SignalSourceTest : public testing::Test {
 protected:
  void SetUp() override {
    machine.setVector(ctrlBreakVector, [this](Registers&) { ++breaks; });
    machine.onHangup([this] { ++hangups; });
    source = SignalSource::install();
    ASSERT_TRUE(source);
    machine.addSource(source.get());
  }
  void TearDown() override {
    if (source) machine.removeSource(source.get());
  }

  Machine machine;
  std::unique_ptr<SignalSource> source;
  int breaks = 0;
  int hangups = 0;
};

TEST_F(SignalSourceTest, SigintIsCtrlBreakAtTheNextServicePoint) {
  raise(SIGINT);
  EXPECT_EQ(breaks, 0) << "nothing runs inside the signal handler";
  machine.service();
  EXPECT_EQ(breaks, 1);
  EXPECT_EQ(hangups, 0);
}

class HangupSignals : public SignalSourceTest, public testing::WithParamInterface<int> {};

TEST_P(HangupSignals, AskTheProgramToEnd) {
  raise(GetParam());
  machine.service();
  EXPECT_EQ(hangups, 1);
  EXPECT_EQ(breaks, 0);
}

INSTANTIATE_TEST_SUITE_P(Signals, HangupSignals, testing::Values(SIGHUP, SIGTERM));

TEST_F(SignalSourceTest, EachServicePointActsOnTheSignalsSinceTheLast) {
  raise(SIGINT);
  raise(SIGTERM);
  machine.service();
  EXPECT_EQ(breaks, 1);
  EXPECT_EQ(hangups, 1);
  machine.service();
  EXPECT_EQ(breaks, 1) << "a signal is acted on once";
  raise(SIGINT);
  machine.service();
  EXPECT_EQ(breaks, 2);
}

TEST_F(SignalSourceTest, SigpipeIsIgnored) {
  raise(SIGPIPE);  // would end the test program
  machine.service();
  EXPECT_EQ(breaks + hangups, 0);
}

TEST_F(SignalSourceTest, OnlyOneSourceAtATime) {
  EXPECT_FALSE(SignalSource::install());
}

TEST_F(SignalSourceTest, PipeIsWatchedWhileTheMachineWaits) {
  std::vector<pollfd> fds;
  source->addFds(fds);
  ASSERT_EQ(fds.size(), 1u);
  EXPECT_EQ(fds[0].events, POLLIN);
  raise(SIGINT);
  EXPECT_EQ(poll(fds.data(), fds.size(), 0), 1);
}

int seenByOldHandler = 0;
void oldHandler(int) {
  ++seenByOldHandler;
}

TEST(SignalSourceLifetime, PreviousHandlersComeBack) {
  struct sigaction mine {
  }, saved{}, pipeBefore{};
  mine.sa_handler = oldHandler;
  sigemptyset(&mine.sa_mask);
  ASSERT_EQ(sigaction(SIGTERM, &mine, &saved), 0);
  sigaction(SIGPIPE, nullptr, &pipeBefore);
  {
    Machine machine;
    auto source = SignalSource::install();
    ASSERT_TRUE(source);
    raise(SIGTERM);
    EXPECT_EQ(seenByOldHandler, 0);
  }
  raise(SIGTERM);
  EXPECT_EQ(seenByOldHandler, 1);
  struct sigaction pipeAfter {};
  sigaction(SIGPIPE, nullptr, &pipeAfter);
  EXPECT_EQ(pipeAfter.sa_handler, pipeBefore.sa_handler);
  sigaction(SIGTERM, &saved, nullptr);
  EXPECT_TRUE(SignalSource::install()) << "a new source may come once the old one is gone";
}

}  // namespace
}  // namespace pc::host
