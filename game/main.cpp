// quizdoor: the trivia door, run by the BBS with the path of qvx.cfg and an
// optional port setting. A serial port wired wrong in the environment ends it
// before the door starts.
#include <cstdio>

#include "game/entry.h"
#include "pc/host/host_machine.h"
#include "pc/program.h"

int main(int argc, char** argv) {
  pc::host::HostMachine host = pc::host::makeHostMachine();
  if (!host.error.empty()) {
    std::fprintf(stderr, "quizdoor: %s\n", host.error.c_str());
    return 1;
  }
  return pc::runProgram([&] { return game::quizMain(argc, argv); });
}
