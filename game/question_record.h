// One question of a bank file: two lines of question, four answers and the
// number of the right one, 226 bytes on disk.
#pragma once

namespace game {

struct QuestionRecord {
  char line1[54] = {};
  char line2[54] = {};
  char answers[4][29] = {};
  char correct[2] = {};
};

}  // namespace game
