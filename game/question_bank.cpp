// Loading a round's questions from the category's bank.
#include "game/question_bank.h"

#include <cstring>

#include "door/terminal/caller_output.h"
#include "game/game_state.h"
#include "game/output.h"
#include "pc/dos_files.h"
#include "pc/machine.h"
#include "records/closing_screen.h"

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

// Offsets of a record's fields.
constexpr size_t line1At = 0, line2At = 54, answersAt = 108, answerSize = 29, correctAt = 224;

const Bank& bankOf(int category) {
  return banks[(category >= 1 && category <= 5) ? category - 1 : 0];
}

}  // namespace

QuestionRecord decodeQuestion(std::span<const uint8_t, questionRecordSize> b) {
  QuestionRecord q;
  std::memcpy(q.line1, b.data() + line1At, sizeof q.line1);
  std::memcpy(q.line2, b.data() + line2At, sizeof q.line2);
  for (size_t i = 0; i < 4; ++i) {
    std::memcpy(q.answers[i], b.data() + answersAt + i * answerSize, answerSize);
  }
  std::memcpy(q.correct, b.data() + correctAt, sizeof q.correct);
  return q;
}

std::array<uint8_t, questionRecordSize> encodeQuestion(const QuestionRecord& q) {
  std::array<uint8_t, questionRecordSize> b{};
  std::memcpy(b.data() + line1At, q.line1, sizeof q.line1);
  std::memcpy(b.data() + line2At, q.line2, sizeof q.line2);
  for (size_t i = 0; i < 4; ++i) {
    std::memcpy(b.data() + answersAt + i * answerSize, q.answers[i], answerSize);
  }
  std::memcpy(b.data() + correctAt, q.correct, sizeof q.correct);
  return b;
}

const char* bankFile(int category) { return bankOf(category).file; }

void loadQuestions() {
  const Bank& bank = bankOf(gameState.category);
  auto file = pc::DosFile::open(bank.file, pc::OpenMode::read);
  if (!file) {
    door::doorPutChar('\a');
    door::doorPrint(bank.errorText);
    pc::delay(1000);
    endProgram(1);
  }
  // The offset is computed in long, so positions past 290 do not wrap.
  if (!file->seek((long(gameState.nextQuestion) - 1) * long(questionRecordSize))) {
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
