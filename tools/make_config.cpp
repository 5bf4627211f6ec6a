// qvxcfg: writes a qvx.cfg from the command line, for scripts and test set-ups
// that cannot answer the setup program's menu.
//   qvxcfg OUT [--system PATH] [--bbs NAME] [--sysop NAME] [--bulletin PATH]
//              [--graphic-bulletin PATH] [--rounds N] [--top N]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "codecs/quiz_config.h"

namespace {

// The value cut to the field's width; a cut is said on standard error.
template <size_t N>
void setText(char (&field)[N], const std::string& option, const char* value) {
  const size_t length = std::strlen(value);
  if (length > N - 1) {
    std::fprintf(stderr, "qvxcfg: %s is %zu characters long; only the first %zu are kept\n",
                 option.c_str(), length, N - 1);
  }
  std::memset(field, 0, N);
  std::strncpy(field, value, N - 1);
}

int usage() {
  std::fputs(
      "usage: qvxcfg OUT [--system PATH] [--bbs NAME] [--sysop NAME] [--bulletin PATH]\n"
      "              [--graphic-bulletin PATH] [--rounds N] [--top N]\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc % 2 != 0) return usage();
  setup::QuizConfig c;
  for (int i = 2; i + 1 < argc; i += 2) {
    std::string option = argv[i];
    const char* value = argv[i + 1];
    if (option == "--system") {
      setText(c.bbsSystemFile, option, value);
    } else if (option == "--bbs") {
      setText(c.bbsName, option, value);
    } else if (option == "--sysop") {
      setText(c.sysopName, option, value);
    } else if (option == "--bulletin") {
      setText(c.bulletinPath, option, value);
    } else if (option == "--graphic-bulletin") {
      setText(c.graphicBulletinPath, option, value);
    } else if (option == "--rounds") {
      c.roundsPerDay = int16_t(std::atoi(value));
    } else if (option == "--top") {
      c.topScoreCount = int16_t(std::atoi(value));
    } else {
      return usage();
    }
  }
  auto record = setup::encodeConfig(c);
  FILE* out = std::fopen(argv[1], "wb");
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  bool ok = std::fwrite(record.data(), 1, record.size(), out) == record.size();
  ok = std::fclose(out) == 0 && ok;
  if (!ok) std::perror(argv[1]);
  return ok ? 0 : 1;
}
