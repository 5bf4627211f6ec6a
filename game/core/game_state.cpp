// The game's single instances and their reset.
#include "game/core/game_state.h"

namespace game {

GameState gameState;
setup::QuizConfig quizConfig;

void resetGame() {
  gameState = GameState{};
  quizConfig = setup::QuizConfig{};
}

}  // namespace game
