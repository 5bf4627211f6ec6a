// The question banks: one file of 226-byte records per category, dealt out
// in file order, 20 per round, from the caller's position.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "game/question_record.h"

namespace game {

constexpr size_t questionRecordSize = 226;

QuestionRecord decodeQuestion(std::span<const uint8_t, questionRecordSize> bytes);
std::array<uint8_t, questionRecordSize> encodeQuestion(const QuestionRecord& q);

// The bank file of a category, 1 to 5.
const char* bankFile(int category);

// Fills the round's question slots from the chosen bank at nextQuestion;
// ends the program when the bank cannot be read.
void loadQuestions();

}  // namespace game
