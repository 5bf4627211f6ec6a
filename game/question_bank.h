// The question banks: one file of 226-byte records per category, dealt out
// in file order, 20 per round, from the caller's position.
#pragma once

#include "codecs/question_record.h"

namespace game {

// The bank file of a category, 1 to 5.
const char* bankFile(int category);

// Fills the round's question slots from the chosen bank at nextQuestion;
// ends the program when the bank cannot be read.
void loadQuestions();

}  // namespace game
