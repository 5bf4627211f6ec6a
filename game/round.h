// A round of 20 questions on the board, and the quit key.
#pragma once

namespace game {

// Question steps until the round ends; returns only when the door must end
// while a question waits for its answer.
void playRound();

}  // namespace game
