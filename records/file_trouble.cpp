// Reporting a shared file that could not be read or written.
#include "records/file_trouble.h"

#include <string>

#include "game/core/game_state.h"
#include "game/core/output.h"

namespace records {

void reportFileTrouble(const char* what, const char* file, const char* reason) {
  std::string text = std::string("quizdoor: ") + what + " " + file;
  if (reason) text += std::string(": ") + reason;
  game::errorWrite((text + "\n").c_str());
  game::gameState.filesFailed = 1;
}

}  // namespace records
