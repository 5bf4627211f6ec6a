// A lock file waited for with the machine awake: the waiter's descriptor
// wakes the machine when the holder lets go, the lock it then takes keeps
// others out, a waiter that stops waiting leaves nothing held, and the
// holder is named.
#include "pc/lock_waiter.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "testbed/temp_dir.h"

namespace {

// Bounds a wait for the helper, so that a fault fails the test, not hangs it.
constexpr int wakeBoundMs = 10000;

class LockWaiterTest : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return dir + "/" + name; }
  // Another holder in this process: a lock of an open file description,
  // which keeps out the process's own fcntl locks. -1 when refused.
  int holdElsewhere() {
    int fd = open(path("qvx.scr.lck").c_str(), O_RDWR | O_CREAT, 0644);
    flock whole{};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (fcntl(fd, F_OFD_SETLK, &whole) == 0) return fd;
    close(fd);
    return -1;
  }
  // Whether the waiter's descriptors are ready within the bound.
  static bool wakes(pc::LockWaiter& waiter, int boundMs) {
    std::vector<pollfd> fds;
    waiter.addFds(fds);
    return !fds.empty() && poll(fds.data(), fds.size(), boundMs) == 1;
  }

  qvxtest::TempDir scratch{"pc_lock_waiter"};
  std::string dir = scratch.path();
  pc::Machine machine;
};

TEST_F(LockWaiterTest, TheHolderLettingGoWakesTheMachineAndTheLockIsTaken) {
  int other = holdElsewhere();
  ASSERT_GE(other, 0);
  pc::LockWaiter waiter(path("qvx.scr"));
  pc::LockTry outcome = pc::LockTry::held;
  EXPECT_FALSE(waiter.tryTake(&outcome));
  EXPECT_EQ(outcome, pc::LockTry::busy);
  ASSERT_TRUE(waiter.helping());
  EXPECT_FALSE(wakes(waiter, 0));
  close(other);
  ASSERT_TRUE(wakes(waiter, wakeBoundMs));
  waiter.service();
  EXPECT_FALSE(waiter.helping());
  std::optional<pc::FileLock> lock = waiter.tryTake(&outcome);
  ASSERT_TRUE(lock);
  EXPECT_EQ(outcome, pc::LockTry::held);
  EXPECT_LT(holdElsewhere(), 0);
  lock.reset();
  EXPECT_GE(holdElsewhere(), 0);
}

// Whether the helper is still in its wait or already has the lock for the
// process, a waiter that goes holds nothing after it.
TEST_F(LockWaiterTest, AWaiterThatStopsWaitingHoldsNothing) {
  for (bool helperGotIt : {false, true}) {
    SCOPED_TRACE(helperGotIt ? "the helper had the lock" : "the helper still waited");
    int other = holdElsewhere();
    ASSERT_GE(other, 0);
    {
      pc::LockWaiter waiter(path("qvx.scr"));
      EXPECT_FALSE(waiter.tryTake(nullptr));
      if (helperGotIt) {
        close(other);
        other = -1;
        ASSERT_TRUE(wakes(waiter, wakeBoundMs));
      }
    }
    if (other >= 0) close(other);
    int again = holdElsewhere();
    EXPECT_GE(again, 0);
    close(again);
  }
}

TEST_F(LockWaiterTest, TheHolderIsNamedByItsProcess) {
  pc::LockWaiter waiter(path("qvx.scr"));
  EXPECT_TRUE(waiter.tryTake(nullptr).has_value());  // nobody held it
  pc::LockWaiter second(path("qvx.scr"));
  EXPECT_FALSE(second.holder());  // not opened yet: nothing to ask
  int other = holdElsewhere();
  ASSERT_GE(other, 0);
  EXPECT_FALSE(second.tryTake(nullptr));
  EXPECT_EQ(second.holder(), 0L);  // a lock of an open file description names no process
  close(other);

  int ready[2], release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  pid_t node = fork();
  ASSERT_GE(node, 0);
  if (node == 0) {
    close(release[1]);
    int fd = open(path("qvx.usr.lck").c_str(), O_RDWR | O_CREAT, 0644);
    flock whole{};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    char go = 0;
    if (fd < 0 || fcntl(fd, F_SETLK, &whole) != 0 || write(ready[1], "L", 1) != 1) _exit(2);
    _exit(read(release[0], &go, 1) < 0 ? 2 : 0);
  }
  char locked = 0;
  ASSERT_EQ(read(ready[0], &locked, 1), 1);
  pc::LockWaiter third(path("qvx.usr"));
  EXPECT_FALSE(third.tryTake(nullptr));
  EXPECT_EQ(third.holder(), long(node));
  close(release[1]);
  int status = -1;
  waitpid(node, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_FALSE(third.holder());
  for (int fd : {ready[0], ready[1], release[0]}) close(fd);
}

}  // namespace
