// quizdoor: the trivia door, run by the BBS with the path of qvx.cfg and an
// optional port setting.
#include "game/entry.h"
#include "pc/host/host_machine.h"
#include "pc/program.h"

int main(int argc, char** argv) {
  pc::host::HostMachine host = pc::host::makeHostMachine();
  return pc::runProgram([&] { return game::quizMain(argc, argv); });
}
