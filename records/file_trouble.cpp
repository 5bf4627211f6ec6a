// Reporting a shared file that could not be read or written.
#include "records/file_trouble.h"

#include <string>

#include "game/core/game_state.h"
#include "game/core/output.h"
#include "records/visit_log.h"

namespace records {

void reportFileTrouble(const char* what, const char* file, const char* reason) {
  std::string trouble = std::string(what) + " " + file;
  if (reason) trouble += std::string(": ") + reason;
  game::errorWrite(("quizdoor: " + trouble + "\n").c_str());
  noteVisitFailure(trouble);
  game::gameState.filesFailed = 1;
}

}  // namespace records
