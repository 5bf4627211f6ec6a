// Names with their accents, as the door's files hold them in code page 437:
// the real quizdoor on a UTF-8 terminal shows each letter's own glyph on the
// title screen, the board and the top-score screen.
#include <gtest/gtest.h>

#include <string>

#include "codecs/question_record.h"
#include "testbed/bank_fixture.h"
#include "tests/support/scratch_bbs.h"

namespace qvxtest {
namespace {

// Code page 437 bytes of the names, and how a UTF-8 terminal shows them.
const std::string boardName = "Caf\202 M\202ridien";  // 82h: é
const std::string boardShown = "Café Méridien";
const std::string callerName = "JOS\220 NU\245EZ";  // 90h: É, A5h: Ñ
const std::string callerShown = "JOSÉ NUÑEZ";
const std::string leaderName = "FRAN\200OISE";  // 80h: Ç
const std::string leaderShown = "FRANÇOISE";
const std::string answerText = "\220dith Piaf";
const std::string answerShown = "Édith Piaf";

// The second answer field of a bank's first record.
constexpr size_t secondAnswerOffset = 108 + 29;

TEST(AccentedNamesE2e, TitleBoardAndTopScoresShowTheLettersGlyphs) {
  ScratchBbs bbs;
  std::string bank = makeBank(40);
  bank.replace(secondAnswerOffset, answerText.size() + 1, answerText + '\0');
  bbs.write("ntertain.dat", bank);
  bbs.write("qvx.scr", scoreRecordBytes(leaderName, "12/01/25", 900, 21));
  bbs.write("qvx.usr", "");
  NodeSettings settings;
  settings.bbsName = boardName;
  std::unique_ptr<PtySession> door = bbs.startDoor(bbs.addNode(1, callerName, settings));
  ASSERT_TRUE(door);
  PtySession& s = *door;

  ASSERT_TRUE(expectScreen(s, "Do You Need Game Instructions?"));
  EXPECT_TRUE(expectScreen(s, boardShown));
  EXPECT_TRUE(expectScreen(s, callerShown)) << "the status line";
  ASSERT_TRUE(enterFirstRound(s));
  EXPECT_TRUE(showsCells(s, 14, 29, answerShown));
  ASSERT_TRUE(s.send("q"));
  ASSERT_TRUE(expectScreen(s, "Would you like to view the Top Scores? (Y/n) >"));
  ASSERT_TRUE(s.send("y"));
  EXPECT_TRUE(expectScreen(s, leaderShown));
}

}  // namespace
}  // namespace qvxtest
