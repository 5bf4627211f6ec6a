// The end of a round: the total and position move on, the GAME OVER
// animation, then a further round or the end of play.
#pragma once

namespace game {

[[noreturn]] void gameOver();
[[noreturn]] void offerReplay();
void startFurtherRound();
[[noreturn]] void finishPlay();
[[noreturn]] void askTopScores();

}  // namespace game
