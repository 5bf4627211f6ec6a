// One caller's line shared by the UART and an int 14h driver.
#include "pc/host/shared_line.h"

namespace pc::host {

class SharedLine::Tap final : public Line {
 public:
  // Counts when the line does: every call to the line comes through a tap,
  // and after each the share moves every tap's count if the line's moved,
  // so that what the other tap does moves this one's count too.
  explicit Tap(SharedLine& share) : share_(share) { countChanges(share.line_.countsChanges()); }
  void moved() { changed(); }

  size_t available() const override { return holds() ? line().available() : 0; }
  size_t receive(uint8_t* bytes, size_t n) override {
    size_t count = holds() ? line().receive(bytes, n) : 0;
    share_.follow();
    return count;
  }
  size_t room() const override { return line().room(); }
  size_t send(const uint8_t* bytes, size_t n) override {
    if (n > 0) take();
    size_t count = line().send(bytes, n);
    share_.follow();
    return count;
  }
  bool carrier() const override { return line().carrier(); }
  bool clearToSend() const override { return line().clearToSend(); }
  bool dataSetReady() const override { return line().dataSetReady(); }
  uint8_t modemSignals() const override { return line().modemSignals(); }
  void setDataTerminalReady(bool on) override {
    if (on) take();
    line().setDataTerminalReady(on);
    share_.follow();
  }
  void setRequestToSend(bool on) override {
    line().setRequestToSend(on);
    share_.follow();
  }
  void addFds(std::vector<pollfd>& fds) override { line().addFds(fds); }
  void service() override {
    line().service();
    share_.follow();
  }

 private:
  Line& line() const { return share_.line_; }
  bool holds() const { return share_.holder_ == this; }
  void take() {
    if (share_.holder_ == this) return;
    share_.holder_ = this;
    share_.moveAll();
  }

  SharedLine& share_;
};

SharedLine::SharedLine(Line& line) : line_(line), seen_(line.changes()) {}

SharedLine::~SharedLine() = default;

// A tap's calls may have moved the line's count: every tap's moves with it.
void SharedLine::follow() {
  if (!line_.countsChanges()) return;
  uint64_t now = line_.changes();
  if (now == seen_) return;
  seen_ = now;
  moveAll();
}

void SharedLine::moveAll() {
  for (const auto& tap : taps_) tap->moved();
}

Line& SharedLine::addTap() {
  taps_.push_back(std::make_unique<Tap>(*this));
  return *taps_.back();
}

}  // namespace pc::host
