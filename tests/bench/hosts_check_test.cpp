// The campaign's judgement of a trial: each door's exit status and its
// caller's records in the score file and the play log, read back from a
// directory laid out by hand.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include "bench/hosts/campaign_check.h"
#include "testbed/record_bytes.h"
#include "testbed/temp_dir.h"
#include "tests/support/scratch_bbs.h"

namespace {

using campaign::Caller;
using campaign::DoorOutcome;
using campaign::Verdict;

class CampaignCheckTest : public ::testing::Test {
 protected:
  void write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ + "/" + name, std::ios::binary) << bytes;
  }

  std::string record(const Caller& c, int32_t total) {
    return qvxtest::scoreRecordBytes(c.name, today_, total, campaign::nextAfter(c));
  }
  std::string played(const Caller& c) { return record(c, campaign::totalAfter(c)); }
  std::string visit(const Caller& c) { return qvxtest::playLogRecordBytes(c.name, today_, 1); }

  qvxtest::TempDir scratch_{"qvxcampaign"};
  std::string dir_ = scratch_.path();
  const std::string today_ = qvxtest::todayText();
};

DoorOutcome exited(int status, bool shown = false) {
  DoorOutcome o;
  o.exitStatus = status;
  o.scriptDone = true;
  o.saveFailureShown = shown;
  return o;
}

// One door of each kind, on one host.
TEST_F(CampaignCheckTest, EachDoorIsJudgedByItsExitAndItsRecords) {
  std::vector<Caller> callers = campaign::makeCallers({"A"}, campaign::verdictCount);
  auto resting = campaign::restingPlayers();
  std::string scores = played(callers[0]);                              // saved
  scores += record(callers[3], campaign::totalAfter(callers[3]) + 15);  // wrong
  scores += played(callers[4]) + played(callers[4]);                    // duplicated
  for (size_t k = 1; k < resting.size(); ++k) {                         // all but the first
    const auto& p = resting[k];
    scores += qvxtest::scoreRecordBytes(p.name, p.date, p.total, p.nextQuestion);
  }
  scores += qvxtest::scoreRecordBytes("SOMETHING ELSE", today_, 1, 1);  // torn
  scores += "partial";
  write("qvx.scr", scores);
  write("qvx.usr", qvxtest::playLogRecordBytes("NONE", "99/99/99", 1) + visit(callers[0]) +
                       visit(callers[1]) + visit(callers[2]) + "xy");

  std::vector<DoorOutcome> outcomes = {exited(0), exited(0), exited(0, true), exited(0),
                                       exited(0), exited(1), exited(2),       DoorOutcome{}};
  auto f = campaign::checkTrial(dir_, callers, outcomes, 1);

  ASSERT_EQ(f.perHost.size(), 1u);
  const std::array<std::pair<Verdict, int>, campaign::verdictCount> expected = {{
      {Verdict::saved, 1},
      {Verdict::lost, 1},
      {Verdict::shownLost, 1},
      {Verdict::wrong, 1},
      {Verdict::duplicated, 1},
      {Verdict::refused, 1},
      {Verdict::otherExit, 1},
      {Verdict::stuck, 1},
  }};
  for (auto [verdict, count] : expected) {
    EXPECT_EQ(f.perHost[0][size_t(verdict)], count) << campaign::verdictName(verdict);
  }
  EXPECT_EQ(f.scoreRemainder, 7u);
  EXPECT_EQ(f.logRemainder, 2u);
  EXPECT_EQ(f.tornRecords, 1);
  EXPECT_EQ(f.restingKept, int(resting.size()) - 1);
  EXPECT_EQ(f.visitsExpected, 5);  // the doors that exited 0
  EXPECT_EQ(f.visitsLogged, 3);
}

// Whole files, every door saved, on two hosts: nothing to report.
TEST_F(CampaignCheckTest, ATrialWithoutFaultCountsEveryDoorSaved) {
  std::vector<Caller> callers = campaign::makeCallers({"A", "B"}, 2);
  std::string scores, log = qvxtest::playLogRecordBytes("NONE", "99/99/99", 1);
  for (const Caller& c : callers) {
    scores += played(c);
    log += visit(c);
  }
  for (const auto& p : campaign::restingPlayers()) {
    scores += qvxtest::scoreRecordBytes(p.name, p.date, p.total, p.nextQuestion);
  }
  write("qvx.scr", scores);
  write("qvx.usr", log);
  auto f = campaign::checkTrial(dir_, callers, std::vector<DoorOutcome>(4, exited(0)), 2);
  ASSERT_EQ(f.perHost.size(), 2u);
  for (const auto& host : f.perHost) {
    EXPECT_EQ(host[size_t(Verdict::saved)], 2);
    EXPECT_EQ(std::accumulate(host.begin(), host.end(), 0), 2);
  }
  EXPECT_EQ(f.scoreRemainder, 0u);
  EXPECT_EQ(f.tornRecords, 0);
  EXPECT_EQ(f.restingKept, f.restingCount);
  EXPECT_EQ(f.visitsLogged, 4);
}

}  // namespace
