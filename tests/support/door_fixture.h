// A door on a simulated PC in a scratch directory: keys are typed on a
// schedule, the screen is read from the video cells, files from the disk.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "testbed/temp_dir.h"

namespace qvxtest {

class DoorFixture : public ::testing::Test {
 public:
  // A local-login DOOR.SYS (52 lines) for the given caller.
  static std::string localDoorSys(const std::string& name, int minutesLeft = 45,
                                  int pageLength = 23);

 protected:
  DoorFixture() : DoorFixture(false) {}
  // A machine that sleeps through the ticks nobody needs, as the real
  // process's does.
  explicit DoorFixture(bool sleepThroughQuietTicks);
  ~DoorFixture() override;

  pc::Machine& machine() { return *machine_; }
  // Text of a 1-based row, 80 bytes.
  std::string row(int row) const;
  // Text of a 1-based row from a 1-based column, length bytes.
  std::string text(int row, int column, int length) const;
  uint8_t attr(int row, int column) const;
  // The whole screen, rows joined with '\n', trailing blanks trimmed.
  std::string screen() const;

  // Keys arrive one every 20 ms of the machine's clock, from now on.
  void type(const std::string& keys);
  void press(uint16_t biosKey);
  // A key at a given time from now.
  void keyAfter(unsigned ms, uint16_t biosKey);
  // The sysop pastes keys on the local terminal at a given time from now:
  // the console hands them all over at the host's next poll.
  void pasteAfter(unsigned ms, const std::string& keys);

  void writeFile(const std::string& name, const std::string& bytes);
  std::string readFile(const std::string& name) const;
  bool fileExists(const std::string& name) const;
  const std::string& dir() const { return dir_; }

  // Runs a program body as the run time would; its exit code, or -1 when
  // it returned without ending the program.
  int run(const std::function<void()>& body);

  int64_t nowMs() { return machine_->clock().nowMicros() / 1000; }
  // Bells the local console has rung (BEL on the screen, speaker tones).
  unsigned bells() const { return *bells_; }

 private:
  TempDir scratch_;
  std::string dir_ = scratch_.path();
  std::string oldDir_;
  std::unique_ptr<pc::Machine> machine_;
  int64_t nextKeyMicros_ = 0;
  std::shared_ptr<unsigned> bells_ = std::make_shared<unsigned>(0);
  std::shared_ptr<pc::ConsoleInput> pasted_ = std::make_shared<pc::ConsoleInput>();
};

}  // namespace qvxtest
