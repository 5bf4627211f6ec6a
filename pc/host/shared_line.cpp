// One caller's line shared by the UART and an int 14h driver.
#include "pc/host/shared_line.h"

namespace pc::host {

class SharedLine::Tap final : public Line {
 public:
  // Counts with the line, so that what the other tap does moves this one's
  // count too; the input passing between the taps moves both.
  explicit Tap(SharedLine& share) : share_(share) { countWith(share.line_); }
  void holderMoved() { changed(); }

  size_t available() const override { return holds() ? line().available() : 0; }
  size_t receive(uint8_t* bytes, size_t n) override {
    return holds() ? line().receive(bytes, n) : 0;
  }
  size_t room() const override { return line().room(); }
  size_t send(const uint8_t* bytes, size_t n) override {
    if (n > 0) take();
    return line().send(bytes, n);
  }
  bool carrier() const override { return line().carrier(); }
  bool clearToSend() const override { return line().clearToSend(); }
  bool dataSetReady() const override { return line().dataSetReady(); }
  uint8_t modemSignals() const override { return line().modemSignals(); }
  void setDataTerminalReady(bool on) override {
    if (on) take();
    line().setDataTerminalReady(on);
  }
  void setRequestToSend(bool on) override { line().setRequestToSend(on); }
  void addFds(std::vector<pollfd>& fds) override { line().addFds(fds); }
  void service() override { line().service(); }

 private:
  Line& line() const { return share_.line_; }
  bool holds() const { return share_.holder_ == this; }
  void take() {
    if (share_.holder_ == this) return;
    share_.holder_ = this;
    for (const auto& tap : share_.taps_) tap->holderMoved();
  }

  SharedLine& share_;
};

SharedLine::SharedLine(Line& line) : line_(line) {}

SharedLine::~SharedLine() = default;

Line& SharedLine::addTap() {
  taps_.push_back(std::make_unique<Tap>(*this));
  return *taps_.back();
}

}  // namespace pc::host
