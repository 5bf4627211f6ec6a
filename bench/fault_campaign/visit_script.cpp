/*
 * Builds caller scripts as plain lists of steps that add() can join, and works out the points and
 * next question a finished round should give. Nothing here talks to a door.
 */
#include "bench/fault_campaign/visit_script.h"

#include "testbed/bank_fixture.h"

namespace campaign {

namespace {

constexpr int pointsRight = 15, pointsWrong = -5;
constexpr int lastFirstQuestion = 280;  // from here the next round starts at 1

// The text that shows only while question k is asked: its first answer.
std::string questionMark(int k) {
  return "Answer " + std::to_string(k) + ".1";
}

// A wrong key is the one after the right key, wrapping at 4: 2 gives 3, and 4 gives 4 % 4 + 1 = 1.
char answerKey(int k, bool right) {
  int correct = qvxtest::defaultCorrect(k);
  return char('0' + (right ? correct : correct % 4 + 1));
}

}  // namespace

void add(Script& script, const Script& more) {
  script.insert(script.end(), more.begin(), more.end());
}

Script enterFirstRound() {
  return {expect(titlePrompt), send("n"), expect(menuPrompt), send("1")};
}

Script answer(int first, int count, int right) {
  Script s;
  for (int i = 0; i < count; ++i) {
    int k = first + i;
    s.push_back(expect(questionMark(k)));
    s.push_back(send(std::string(1, answerKey(k, i < right))));
  }
  return s;
}

Script playRound(int first, int right) {
  Script s = answer(first, roundQuestions, right);
  s.push_back(expect(gameOverText));
  return s;
}

// With 20 questions, 15 right give 15 * 15 - 5 * 5 = 200, and none right gives -100.
int roundPoints(int right) {
  return pointsRight * right + pointsWrong * (roundQuestions - right);
}

// From 261 the next round starts at 281; from 281, past the limit of 280, it starts at 1.
int nextAfter(int nextQuestion) {
  return nextQuestion >= lastFirstQuestion ? 1 : nextQuestion + roundQuestions;
}

Script leaveAfterRound() {
  return {expect(furtherPrompt), send("n"), expect(topPrompt), send("n"), expect(closingText)};
}

}  // namespace campaign
