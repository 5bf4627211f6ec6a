// The game board a round is played on, and its question area.
#pragma once

namespace game {

void drawBoard();
void clearQuestionArea();

// The places of the round's running figures and feedback.
namespace board {
constexpr int questionRows[2] = {9, 10};
constexpr int questionColumn = 9;
constexpr int questionWidth = 53;
constexpr int answerRows[4] = {14, 15, 16, 17};
constexpr int answerColumn = 30;
constexpr int answerWidth = 28;
constexpr int numberRow = 4, numberColumn = 69;
constexpr int wrongRow = 8, wrongColumn = 73;
constexpr int rightRow = 12, rightColumn = 73;
constexpr int feedbackRow = 19, feedbackColumn = 28;
constexpr int choiceRow = 22, choiceColumn = 44;
}  // namespace board

}  // namespace game
