#include "tools/config_options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tools {
namespace {

// The value cut to the field's width; a cut is said on standard error.
template <size_t N>
void setText(char (&field)[N], const std::string& option, const char* value, const char* program) {
  const size_t length = std::strlen(value);
  if (length > N - 1) {
    std::fprintf(stderr, "%s: %s is %zu characters long; only the first %zu are kept\n", program,
                 option.c_str(), length, N - 1);
  }
  std::memset(field, 0, N);
  std::strncpy(field, value, N - 1);
}

}  // namespace

bool setConfigOption(setup::QuizConfig& c, const std::string& option, const char* value,
                     const char* program) {
  if (option == "--system") {
    setText(c.bbsSystemFile, option, value, program);
  } else if (option == "--bbs") {
    setText(c.bbsName, option, value, program);
  } else if (option == "--sysop") {
    setText(c.sysopName, option, value, program);
  } else if (option == "--bulletin") {
    setText(c.bulletinPath, option, value, program);
  } else if (option == "--graphic-bulletin") {
    setText(c.graphicBulletinPath, option, value, program);
  } else if (option == "--rounds") {
    c.roundsPerDay = int16_t(std::atoi(value));
  } else if (option == "--top") {
    c.topScoreCount = int16_t(std::atoi(value));
  } else {
    return false;
  }
  return true;
}

bool writeConfigFile(const setup::QuizConfig& config, const std::string& path) {
  auto record = setup::encodeConfig(config);
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) {
    std::perror(path.c_str());
    return false;
  }
  bool ok = std::fwrite(record.data(), 1, record.size(), out) == record.size();
  ok = std::fclose(out) == 0 && ok;
  if (!ok) std::perror(path.c_str());
  return ok;
}

}  // namespace tools
