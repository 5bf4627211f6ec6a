// The door's log on the simulated PC: every road out of a visit leaves one
// line saying how it ended, stamped with the machine's clock.
#include "records/visit_log.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "door/bbs/door_state.h"
#include "pc/keyboard.h"
#include "pc/sysop_log.h"
#include "tests/game/visit_fixture.h"
#include "tests/support/file_faults.h"

namespace {

using qvxtest::openPlayLog;
using qvxtest::playLogRecordBytes;
using qvxtest::visitDate;

constexpr uint16_t f8Key = 0x4200;
constexpr size_t timeWidth = 20;  // "2026-12-22 02:10:00 "

class VisitLogTest : public qvxtest::VisitFixture {
 protected:
  // A fresh log in the scratch directory, as a new process finds it.
  void startLog() {
    std::remove("qvx.log");
    pc::sysopLog = pc::SysopLog{.path = dir() + "/qvx.log", .processId = "4711"};
  }
  // The log's lines without their times, each of which must fall on the
  // visit's day; the last line's time is the machine's clock as the door
  // ended, which nothing moves after the door.
  std::vector<std::string> entries() {
    const std::string end = pc::logTime(machine().clock().localTime());
    std::vector<std::string> lines;
    std::string log = readFile("qvx.log");
    for (size_t at = 0, eol; (eol = log.find('\n', at)) != std::string::npos; at = eol + 1) {
      std::string line = log.substr(at, eol - at);
      EXPECT_EQ(line.substr(0, 11), "2026-12-22 ") << line;
      lines.push_back(line.substr(std::min(line.size(), timeWidth)));
      if (eol + 1 == log.size()) {
        EXPECT_EQ(line.substr(0, timeWidth), end + " ") << line;
      }
    }
    EXPECT_TRUE(log.empty() || log.back() == '\n') << log;
    return lines;
  }
  // The first round answered all right: when its further-round prompt (or
  // the limit screen) comes up.
  unsigned firstRoundDone() { return roundAt(toBoard() + keyStep, 1, allRight()) + animationMs; }
};

TEST_F(VisitLogTest, EveryRoadOutLeavesItsLine) {
  struct Case {
    const char* what;
    std::function<void()> prepare;
    int exitCode;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"closing screen",
       [&] { keysAt(firstRoundDone() + keyStep, "nn"); },
       0,
       {"node 1 pid 4711 visit \"JOHN DOE\" entertainment rounds=1 total=300 "
        "end=closing screen"}},
      {"daily limit at the start",
       [&] {
         writeFile("qvx.usr", openPlayLog + playLogRecordBytes("JOHN DOE", visitDate, 3));
         keysAt(100, "n");
       },
       0,
       {"node 1 pid 4711 visit \"JOHN DOE\" - rounds=0 total=- end=daily limit"}},
      {"daily limit after a round",
       [&] {
         writeVisitConfig(1);
         keysAt(firstRoundDone() + 4000 + keyStep, "n");
       },
       0,
       {"node 1 pid 4711 visit \"JOHN DOE\" entertainment rounds=1 total=300 end=daily limit"}},
      {"carrier lost while an answer waits",
       [&] { machine().after(toBoard() + 500, [this] { machine().requestHangup(); }); },
       0,
       {"node 1 pid 4711 visit \"JOHN DOE\" entertainment rounds=0 total=0 end=carrier lost"}},
      // The closing screen that follows puts the leaving reason back to 0.
      {"keyboard timeout at the top-scores prompt",
       [&] { keysAt(firstRoundDone() + keyStep, "n"); },
       0,
       {"node 1 pid 4711 visit \"JOHN DOE\" entertainment rounds=1 total=300 "
        "end=keyboard timeout"}},
      {"time used up",
       [&] { writeFile("door.sys", localDoorSys("JOHN DOE", 1)); },
       1,
       {"node 1 pid 4711 visit \"JOHN DOE\" - rounds=0 total=- end=time used up"}},
      {"sysop's F8 during a round",
       [&] { keyAfter(toBoard() + 500, f8Key); },
       0,
       {"node 1 pid 4711 visit \"JOHN DOE\" entertainment rounds=0 total=0 end=sysop F8"}},
      {"Ctrl-Break at the title",
       [&] { machine().after(1000, [this] { machine().requestBreak(); }); },
       1,
       {"node 1 pid 4711 visit \"JOHN DOE\" - rounds=0 total=- end=Ctrl-Break"}},
      {"play log set up",
       [&] {
         std::remove("qvx.usr");
         keysAt(100, "n");
       },
       0,
       {"node 1 pid 4711 visit \"JOHN DOE\" - rounds=0 total=- end=play log set up"}},
      {"start-up failure",
       [&] { writeConfig("nodir/door.sys"); },
       1,
       {"node - pid 4711 stderr quizdoor: cannot open the drop file nodir/door.sys: No such file "
        "or directory; check the drop file's path in qvx.cfg (quizsetup), or that the BBS writes "
        "the file before it starts the door",
        "node - pid 4711 visit \"\" - rounds=0 total=- end=failure: start-up: cannot open the "
        "drop file nodir/door.sys: No such file or directory"}},
      {"missing bank",
       [&] {
         std::remove("ntertain.dat");
         toBoard();
       },
       1,
       {"node 1 pid 4711 stderr quizdoor: cannot open the question bank ntertain.dat: No such "
        "file or directory; put a readable ntertain.dat in the door's directory (quizbank "
        "builds one)",
        "node 1 pid 4711 visit \"JOHN DOE\" entertainment rounds=0 total=0 "
        "end=failure: cannot open bank ntertain.dat: No such file or directory"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    nextVisit();
    writeVisitConfig();
    writeFile("ntertain.dat", qvxtest::makeBank(40));
    writeFile("door.sys", localDoorSys("JOHN DOE"));
    startLog();
    c.prepare();
    EXPECT_EQ(runDoor(), c.exitCode);
    EXPECT_EQ(entries(), c.lines);
  }
}

// What the door says on standard error is in the log too, before the visit's
// line, which names the failure.
TEST_F(VisitLogTest, ScoreFileThatCannotBeSavedIsInTheLogTwice) {
  startLog();
  bool full = false;  // from the further-round prompt on
  qvxtest::FileFaults disk([&](pc::FileOp op, const std::string& path, size_t&) {
    return full && op == pc::FileOp::write && qvxtest::about(path, "qvx.scr") ? ENOSPC : 0;
  });
  const unsigned last = keysAt(firstRoundDone() + keyStep, "n");
  machine().after(last - 50, [&] { full = true; });
  keysAt(last + 7000, "n");
  EXPECT_EQ(runDoor(), 1);
  const std::string& errors = this->errors();
  const std::string trouble = "cannot write qvx.scr: " + std::string(std::strerror(ENOSPC));
  EXPECT_EQ(errors, "quizdoor: " + trouble + "\n");
  EXPECT_EQ(entries(), (std::vector<std::string>{
                           "node 1 pid 4711 stderr quizdoor: " + trouble,
                           "node 1 pid 4711 visit \"JOHN DOE\" entertainment rounds=1 total=300 "
                           "end=failure: " +
                               trouble,
                       }));
}

// The name as the screens show it: no control byte, which would end the line
// or act on the sysop's terminal; a quote cannot end the field early; the
// code page 437 letters in UTF-8.
TEST_F(VisitLogTest, CallerNameIsCleanedQuotedAndInUtf8) {
  startLog();
  writeFile("door.sys", localDoorSys("JO\033[2J\"S\220\\\tX\177"));
  machine().after(1000, [this] { machine().requestHangup(); });
  EXPECT_EQ(runDoor(), 1);
  EXPECT_EQ(entries(), (std::vector<std::string>{
                           "node 1 pid 4711 visit \"JO[2J\\\"SÉ\\\\X\" - rounds=0 total=- "
                           "end=carrier lost",
                       }));
}

TEST_F(VisitLogTest, NoLogIsWrittenWhenItIsOff) {
  pc::sysopLog = pc::SysopLog{};
  keysAt(100, "n");
  machine().after(1000, [this] { machine().requestHangup(); });
  runDoor();
  EXPECT_FALSE(fileExists("qvx.log"));
}

}  // namespace
