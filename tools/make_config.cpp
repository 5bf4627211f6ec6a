// qvxcfg: writes a qvx.cfg from the command line, for scripts and test set-ups
// that cannot answer the setup program's menu.
//   qvxcfg OUT [--system PATH] [--bbs NAME] [--sysop NAME] [--bulletin PATH]
//              [--graphic-bulletin PATH] [--rounds N] [--top N]
//   qvxcfg --version | --help
#include <cstdio>
#include <cstring>
#include <string>

#include "pc/program_info.h"
#include "tools/config_options.h"

namespace {

constexpr const char* usageText =
    "usage: qvxcfg OUT [--system PATH] [--bbs NAME] [--sysop NAME] [--bulletin PATH]\n"
    "              [--graphic-bulletin PATH] [--rounds N] [--top N]\n";

int usage() {
  std::fputs(usageText, stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (auto status = pc::answerInfoOption(argc, argv, "qvxcfg", usageText)) return *status;
  if (argc < 2 || argc % 2 != 0) return usage();
  setup::QuizConfig c;
  for (int i = 2; i + 1 < argc; i += 2) {
    if (!tools::setConfigOption(c, argv[i], argv[i + 1], "qvxcfg")) return usage();
  }
  return tools::writeConfigFile(c, argv[1]) ? 0 : 1;
}
