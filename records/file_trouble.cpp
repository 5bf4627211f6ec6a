#include "records/file_trouble.h"

#include <cstring>
#include <string>

#include "game/game_state.h"
#include "game/output.h"

namespace records {

void reportFileTrouble(const char* what, const char* file, int error) {
  std::string text = std::string("quizdoor: ") + what + " " + file;
  if (error) text += std::string(": ") + std::strerror(error);
  game::errorWrite((text + "\n").c_str());
  game::gameState.filesFailed = 1;
}

}  // namespace records
