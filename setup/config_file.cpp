// Loading and saving qvx.cfg for quizsetup.
#include "setup/config_file.h"

#include <cstring>

#include "codecs/quiz_config_file.h"

namespace setup {

QuizConfig loadConfig(const std::optional<std::string>& path) {
  QuizConfig c;
  if (path && readConfigFile(*path, c) == ConfigRead::read) return c;
  if (readConfigFile(defaultConfigPath, c) == ConfigRead::read) return c;
  return QuizConfig{};
}

bool saveConfig(const std::string& path, QuizConfig config) {
  std::memset(config.reserved, 0, sizeof config.reserved);
  return writeConfigFile(path, config);
}

bool canSaveConfig(const std::string& path) {
  return canWriteConfigFile(path);
}

}  // namespace setup
