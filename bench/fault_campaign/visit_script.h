// The caller's side of a visit, step by step, as the door's screens come:
// the texts the caller waits for and the keys the caller types.
#pragma once

#include <string>
#include <vector>

#include "bench/fault_campaign/switchboard.h"

namespace campaign {

constexpr const char* titlePrompt = "Do You Need Game Instructions? (";
constexpr const char* menuPrompt = "Choose Category > ";
constexpr const char* gameOverText = "GAME OVER";
constexpr const char* furtherPrompt = "Would you like to play another Round? (";
constexpr const char* topPrompt = "Would you like to view the Top Scores? (";
constexpr const char* topScreenText = "TOP  SCORERS";
constexpr const char* closingText = "Thank You for using ";
constexpr int roundQuestions = 20;

using Script = std::vector<Step>;

void add(Script& script, const Script& more);
// From the title screen, without instructions, to the first question of
// the entertainment bank.
Script enterFirstRound();
// Answers questions first .. first + count - 1, the first `right` of them
// right, each once it shows.
Script answer(int first, int count, int right);
// A whole round from question `first` and its GAME OVER.
Script playRound(int first, int right);
// The points of a round with `right` right answers.
int roundPoints(int right);
// A player's position after one more round.
int nextAfter(int nextQuestion);
// Leaves at the further-round prompt, declines the top scores and waits
// for the closing screen.
Script leaveAfterRound();

}  // namespace campaign
