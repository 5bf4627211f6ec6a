// Bytes waiting to go out, in one block: taken from the front and added at
// the back without moving what waits, which moves up to the start only when
// the back needs the room. A line's output is added to a few bytes at a time
// and written out in large pieces, often not whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace pc::host {

class ByteQueue {
 public:
  // What it holds without growing.
  explicit ByteQueue(size_t capacity) : storage_(capacity) {}

  const uint8_t* data() const { return storage_.data() + front_; }
  size_t size() const { return back_ - front_; }
  bool empty() const { return back_ == front_; }

  void append(const uint8_t* bytes, size_t n) {
    std::memcpy(space(n), bytes, n);
    back_ += n;
  }
  // Where n bytes may be written behind the last, to be added with added.
  uint8_t* space(size_t n) {
    if (storage_.size() - back_ < n) makeRoom(n);
    return storage_.data() + back_;
  }
  // The first n bytes of space, written there, join the queue.
  void added(size_t n) { back_ += n; }
  // Takes n bytes from the front.
  void drop(size_t n) {
    front_ += n;
    if (front_ == back_) front_ = back_ = 0;
  }
  void clear() { front_ = back_ = 0; }

 private:
  // Moves what waits to the start, and grows if that is not room enough.
  void makeRoom(size_t n) {
    size_t held = size();
    std::memmove(storage_.data(), data(), held);
    front_ = 0;
    back_ = held;
    if (storage_.size() - back_ < n) storage_.resize(back_ + n);
  }

  std::vector<uint8_t> storage_;
  size_t front_ = 0;
  size_t back_ = 0;
};

}  // namespace pc::host
