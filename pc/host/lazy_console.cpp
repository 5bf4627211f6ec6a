// The lazy console: the terminal console made at the first frame to show.
#include "pc/host/lazy_console.h"

namespace pc::host {
namespace {

class LazyConsole final : public LocalConsole {
 public:
  explicit LazyConsole(std::function<std::unique_ptr<LocalConsole>()> make)
      : make_(std::move(make)) {}

  void render(const Video& video) override {
    if (make_) {
      real_ = make_();
      make_ = nullptr;
    }
    if (real_) real_->render(video);
  }
  void bell() override {
    if (real_) real_->bell();
  }
  ConsoleInput readInput() override { return real_ ? real_->readInput() : ConsoleInput{}; }
  int pollFd() const override { return real_ ? real_->pollFd() : -1; }
  void suspend() override {
    if (real_) real_->suspend();
  }
  void resume() override {
    if (real_) real_->resume();
  }

 private:
  std::function<std::unique_ptr<LocalConsole>()> make_;
  std::unique_ptr<LocalConsole> real_;
};

}  // namespace

std::unique_ptr<LocalConsole> makeLazyConsole(std::function<std::unique_ptr<LocalConsole>()> make) {
  return std::make_unique<LazyConsole>(std::move(make));
}

}  // namespace pc::host
