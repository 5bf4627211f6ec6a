// The caller line: the door's bytes in the caller's character set around any line.
#include "pc/host/caller_line.h"

#include <poll.h>

#include <algorithm>
#include <array>
#include <string_view>

namespace pc::host {
namespace {

using std::chrono::milliseconds;

// CR, é in UTF-8, where is the cursor (DSR 6), then CR and the row erased
// (EL 0), so that nothing of the question stays on the screen.
constexpr std::string_view question = "\r\xC3\xA9\x1B[6n\r\x1B[K";
// What the input holds at most of the caller's bytes for the door.
constexpr size_t inputBound = 64;
// The most of the door's bytes handed to the line in one send.
constexpr size_t sendChunk = 256;

class RealAnswerWait final : public AnswerWait {
 public:
  milliseconds now() override {
    return std::chrono::duration_cast<milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
  }
  void wait(Line& line, milliseconds timeout) override {
    std::vector<pollfd> fds;
    line.addFds(fds);
    poll(fds.data(), fds.size(), int(timeout.count()));
    line.service();
  }
};

}  // namespace

std::unique_ptr<AnswerWait> realAnswerWait() {
  return std::make_unique<RealAnswerWait>();
}

CallerLine::CallerLine(std::unique_ptr<Line> line, CallerCharset charset,
                       std::unique_ptr<AnswerWait> wait)
    : line_(std::move(line)), charset_(charset), wait_(std::move(wait)) {
  output_.setCharset(charset_);
  input_.setCharset(charset_);
  straight_ = dynamic_cast<StreamLine*>(line_.get());
  if (straight_) output_.setDoublesIac(straight_->doublesIac());
  countChanges(line_->countsChanges());
  if (countsChanges()) lineChanges_ = line_->changes();
}

size_t CallerLine::available() const {
  return charset_ == CallerCharset::probe ? 0 : decoded() + lineAvailable();
}

// The caller's bytes are taken from the line only as the door reads them, so
// that the line alone holds the caller back while RTS is low.
size_t CallerLine::receive(uint8_t* bytes, size_t n) {
  if (charset_ == CallerCharset::probe) return 0;
  if (passesInput() && decoded() == 0) {
    size_t count = line_->receive(bytes, n);
    follow();
    return count;
  }
  pull(n);
  size_t count = std::min(n, decoded());
  std::copy_n(received_.begin() + long(receivedTaken_), count, bytes);
  receivedTaken_ += count;
  if (count > 0) changed();
  follow();
  return count;
}

size_t CallerLine::room() const {
  return lineRoom() / CallerOutput::longestForm;
}

size_t CallerLine::quietRoom() const {
  if (!straight_ || charset_ == CallerCharset::probe) return 0;
  return straight_->roomBeforeWrite() / CallerOutput::longestForm;
}

// As many of the door's bytes as the line has room for in the caller's form,
// never part of one.
size_t CallerLine::send(const uint8_t* bytes, size_t n) {
  settleCharset();
  n = std::min(n, sendChunk);
  size_t count = straight_ ? sendStraight(bytes, n) : sendThrough(bytes, n);
  follow();
  return count;
}

size_t CallerLine::sendThrough(const uint8_t* bytes, size_t n) {
  std::array<uint8_t, sendChunk * CallerOutput::longestForm> out;
  size_t used = 0;
  size_t count = output_.put(bytes, n, out.data(), line_->room(), used);
  if (used > 0) line_->send(out.data(), used);
  return count;
}

// put writes no more than the room, but for the longest form of the byte
// that does not fit.
size_t CallerLine::sendStraight(const uint8_t* bytes, size_t n) {
  size_t room = straight_->room();
  uint8_t* out = straight_->sendSpace(room + CallerOutput::longestForm);
  size_t used = 0;
  size_t count = output_.put(bytes, n, out, room, used);
  if (used > 0) straight_->sendWritten(used);
  return count;
}

void CallerLine::setDataTerminalReady(bool on) {
  line_->setDataTerminalReady(on);
  follow();
}

void CallerLine::setRequestToSend(bool on) {
  line_->setRequestToSend(on);
  follow();
}

void CallerLine::service() {
  line_->service();
  settleCharset();
  follow();
}

void CallerLine::follow() {
  if (!countsChanges()) return;
  uint64_t now = line_->changes();
  if (now != lineChanges_) changed();
  lineChanges_ = now;
}

void CallerLine::settleCharset() {
  if (charset_ != CallerCharset::probe || !line_->carrier()) return;
  line_->send(reinterpret_cast<const uint8_t*>(question.data()), question.size());
  watching_ = true;
  milliseconds deadline = wait_->now() + answerTimeout;
  for (milliseconds now = wait_->now(); now < deadline && line_->carrier() && !report_.column();
       now = wait_->now()) {
    wait_->wait(*line_, deadline - now);
    pull(inputBound);
  }
  std::optional<int> column = report_.column();
  decide(column == utf8Column ? CallerCharset::utf8 : CallerCharset::cp437);
}

void CallerLine::decide(CallerCharset charset) {
  charset_ = charset;
  changed();
  output_.setCharset(charset);
  input_.setCharset(charset);
  watching_ = !report_.column();
  handOnEarly();
}

void CallerLine::handOnEarly() {
  report_.release(early_);
  for (uint8_t byte : early_) keep(byte);
  early_.clear();
}

void CallerLine::pull(size_t wanted) {
  std::array<uint8_t, inputBound> chunk;
  received_.erase(received_.begin(), received_.begin() + long(receivedTaken_));
  receivedTaken_ = 0;
  while (received_.size() < wanted && early_.size() < inputBound && line_->available() > 0) {
    size_t room = std::min(wanted - received_.size(), inputBound - early_.size());
    size_t n = line_->receive(chunk.data(), std::min(room, chunk.size()));
    if (n == 0) break;
    for (size_t i = 0; i < n; ++i) takeInput(chunk[i]);
  }
  // Once the question is settled, a report cut by the end of a read is not
  // waited for: the caller may have pressed Esc.
  if (watching_ && charset_ != CallerCharset::probe) {
    if (report_.column()) watching_ = false;
    handOnEarly();
  }
}

void CallerLine::takeInput(uint8_t byte) {
  if (watching_) {
    report_.take(byte, early_);
    return;
  }
  keep(byte);
}

void CallerLine::keep(uint8_t byte) {
  int input = input_.take(byte);
  if (input < 0) return;
  received_.push_back(uint8_t(input));
  changed();
}

}  // namespace pc::host
