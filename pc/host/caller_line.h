// The caller's line as the caller's terminal sees it: around any line, the
// door's bytes go out in the caller's character set with the cursor homed
// after every clear, and the caller's come in as code page 437 (see
// caller_charset.h). The UART and the door see code page 437 only; room is
// counted in the door's bytes, and a character's bytes always go to the line
// together.
//
// Asked to find out the character set, the line asks the caller's terminal,
// once the caller is there and before any of the door's bytes: a character of
// two bytes in UTF-8 at the start of a row, then where the cursor stands. A
// UTF-8 terminal shows one character, a code page 437 one two; the row is
// cleared behind it, and the answer never reaches the door.
//
// Around a line that counts its changes, this one counts too: the line's,
// and its own (the character set settled, the caller's decoded bytes).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "pc/host/caller_charset.h"
#include "pc/host/position_report.h"
#include "pc/host/stream_line.h"
#include "pc/line.h"
#include "pc/uart_registers.h"

namespace pc::host {

// The time and a wait for the line, for the question to the caller's
// terminal: the real ones, or a simulated clock in tests.
class AnswerWait {
 public:
  virtual ~AnswerWait() = default;
  virtual std::chrono::milliseconds now() = 0;
  // Waits at most timeout for the line to have something, and services it.
  virtual void wait(Line& line, std::chrono::milliseconds timeout) = 0;
};

std::unique_ptr<AnswerWait> realAnswerWait();

class CallerLine final : public Line {
 public:
  // How long the terminal has to answer; then it is taken for code page 437.
  static constexpr std::chrono::milliseconds answerTimeout{1500};
  // The column a UTF-8 terminal reports behind the one character.
  static constexpr int utf8Column = 2;

  CallerLine(std::unique_ptr<Line> line, CallerCharset charset,
             std::unique_ptr<AnswerWait> wait = realAnswerWait());

  // The line inside.
  Line& inner() const { return *line_; }
  // What the caller's terminal speaks: probe until it has been asked.
  CallerCharset charset() const { return charset_; }

  size_t available() const override;
  size_t receive(uint8_t* bytes, size_t n) override;
  size_t room() const override;
  size_t send(const uint8_t* bytes, size_t n) override;
  // On a stream line, once the character set is settled: the door bytes whose
  // longest forms fit before the stream line writes to the host.
  size_t quietRoom() const override;
  bool carrier() const override { return line_->carrier(); }
  // CTS falls too while the line has no room for the longest form of a door
  // byte: the door is held back by the signal, not by a full transmitter.
  bool clearToSend() const override { return line_->clearToSend() && room() > 0; }
  bool dataSetReady() const override { return line_->dataSetReady(); }
  // The line's own answer, in one call: the UART asks on every access.
  uint8_t modemSignals() const override {
    uint8_t signals = line_->modemSignals();
    return room() > 0 ? signals : uint8_t(signals & ~msrCts);
  }
  void setDataTerminalReady(bool on) override;
  void setRequestToSend(bool on) override;
  void addFds(std::vector<pollfd>& fds) override { line_->addFds(fds); }
  void service() override;

 private:
  // The caller's form of at most sendChunk of the door's bytes, made in a
  // buffer of its own and sent to the line; how many door bytes went.
  size_t sendThrough(const uint8_t* bytes, size_t n);
  // The same, made straight in the output of a stream line in the form it
  // goes on the wire (see StreamLine::sendSpace), without the copy.
  size_t sendStraight(const uint8_t* bytes, size_t n);
  // The line's room and input; a stream line's without a virtual call, as
  // the UART asks after every send.
  size_t lineRoom() const { return straight_ ? straight_->room() : line_->room(); }
  size_t lineAvailable() const { return straight_ ? straight_->available() : line_->available(); }
  // Counts a change when the line inside counted one.
  void follow();
  // Asks the caller's terminal, the first time the caller is there.
  void settleCharset();
  void decide(CallerCharset charset);
  // What the caller typed while being asked, the report taken out, to the
  // door's input.
  void handOnEarly();
  // Code page 437 with no answer to watch for: the caller's bytes are the
  // door's, taken straight from the line.
  bool passesInput() const { return charset_ == CallerCharset::cp437 && !watching_; }
  // Takes from the line until the input holds wanted bytes for the door.
  void pull(size_t wanted);
  void takeInput(uint8_t byte);
  size_t decoded() const { return received_.size() - receivedTaken_; }
  // A byte of the caller's, decoded, for the door.
  void keep(uint8_t byte);

  std::unique_ptr<Line> line_;
  StreamLine* straight_ = nullptr;  // line_, when it is a stream line
  uint64_t lineChanges_ = 0;        // the line's count when last followed
  CallerCharset charset_;
  std::unique_ptr<AnswerWait> wait_;
  CallerOutput output_;
  CallerInput input_;
  PositionReport report_;
  // Watching for the terminal's answer: while asking, and afterwards for
  // one that comes too late.
  bool watching_ = false;
  std::vector<uint8_t> early_;  // what the caller typed while being asked
  // Decoded, not yet read by the door: received_ from receivedTaken_ on.
  std::vector<uint8_t> received_;
  size_t receivedTaken_ = 0;
};

}  // namespace pc::host
