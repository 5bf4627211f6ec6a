// The run time's exit: atExit functions, exit and runProgram.
#include "pc/program.h"

#include <gtest/gtest.h>

#include <string>

#include "pc/machine.h"

namespace {

class ProgramTest : public ::testing::Test {
 protected:
  // Registers a function that notes its name when it runs.
  void noteAtExit(char name) {
    pc::atExit([this, name] { log += name; });
  }
  std::string log;
  pc::Machine machine;
};

TEST_F(ProgramTest, ReturningFromMainRunsTheFunctionsLastFirst) {
  int code = pc::runProgram([&] {
    noteAtExit('a');
    noteAtExit('b');
    noteAtExit('c');
    return 7;
  });
  EXPECT_EQ(code, 7);
  EXPECT_EQ(log, "cba");
}

TEST_F(ProgramTest, ExitRunsTheFunctionsAndEndsTheProgram) {
  bool after = false;
  int code = pc::runProgram([&] {
    noteAtExit('a');
    noteAtExit('b');
    pc::exit(3);
    after = true;
    return 0;
  });
  EXPECT_EQ(code, 3);
  EXPECT_EQ(log, "ba");
  EXPECT_FALSE(after);
}

TEST_F(ProgramTest, AFunctionThatExitsAgainRunsNothingTwice) {
  int code = pc::runProgram([&] {
    noteAtExit('a');
    pc::atExit([&] {
      log += 'b';
      pc::exit(9);
    });
    noteAtExit('c');
    pc::exit(2);
    return 0;
  });
  EXPECT_EQ(code, 9);
  EXPECT_EQ(log, "cba");
}

TEST_F(ProgramTest, AFunctionRegisteredDuringExitRunsToo) {
  pc::runProgram([&] {
    pc::atExit([&] {
      log += 'a';
      noteAtExit('b');
    });
    return 0;
  });
  EXPECT_EQ(log, "ab");
}

TEST_F(ProgramTest, TheNextProgramStartsWithAnEmptyList) {
  pc::runProgram([&] {
    noteAtExit('a');
    return 0;
  });
  pc::runProgram([&] {
    noteAtExit('b');
    pc::exit(1);
    return 0;
  });
  EXPECT_EQ(log, "ab");
}

// What a program left registered on one machine never runs on the next.
TEST_F(ProgramTest, ANewMachineStartsWithAnEmptyList) {
  {
    pc::Machine first;
    noteAtExit('a');
  }
  pc::Machine second;
  pc::runProgram([&] {
    noteAtExit('b');
    return 0;
  });
  EXPECT_EQ(log, "b");
}

}  // namespace
