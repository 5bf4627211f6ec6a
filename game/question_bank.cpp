// Loading a round's questions from the category's bank.
#include "game/question_bank.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "door/terminal/caller_output.h"
#include "game/core/game_state.h"
#include "game/core/output.h"
#include "game/start_report.h"
#include "pc/dos_files.h"
#include "pc/machine.h"
#include "pc/sysop_log.h"
#include "records/closing_screen.h"
#include "records/visit_log.h"

namespace game {
namespace {

struct Bank {
  const char* file;
  const char* errorText;
};
// Categories 1 to 5.
constexpr Bank banks[] = {
    {"ntertain.dat", "ERROR Opening NTERTAIN.DAT"}, {"music.dat", "ERROR Opening MUSIC.DAT"},
    {"sports.dat", "ERROR Opening SPORTS.DAT"},     {"science.dat", "ERROR Opening SCIENCE.DAT"},
    {"general.dat", "ERROR Opening GENERAL.DAT"},
};

const Bank& bankOf(int category) {
  return banks[(category >= 1 && category <= 5) ? category - 1 : 0];
}

}  // namespace

const char* bankFile(int category) {
  return bankOf(category).file;
}

void loadQuestions() {
  const Bank& bank = bankOf(gameState.category);
  auto file = pc::DosFile::open(bank.file, pc::OpenMode::read);
  if (!file) {
    const int osError = errno;
    records::noteVisitFailure("cannot open bank " + std::string(bank.file) + ": " +
                              std::strerror(osError));
    pc::tellSysop(bankNotOpenedLine(bank.file, osError));
    door::doorPutChar('\a');
    door::doorPrint(bank.errorText);
    pc::delay(1000);
    endProgram(1);
  }
  // The offset is computed in long, so positions past 290 do not wrap.
  if (!file->seek((long(gameState.nextQuestion) - 1) * long(questionRecordSize))) {
    records::noteVisitFailure("cannot find question " + std::to_string(gameState.nextQuestion) +
                              " in bank " + bank.file);
    door::doorClearScreen();
    printFormatted("Can't move pointer there");
    file->close();
    records::showClosingScreen();
  }
  std::array<uint8_t, questionRecordSize> bytes;
  while (gameState.questionsLoaded < questionsPerRound) {
    if (file->read(bytes.data(), bytes.size()) != long(bytes.size())) break;
    gameState.questions[gameState.questionsLoaded++] = decodeQuestion(bytes);
  }
}

}  // namespace game
