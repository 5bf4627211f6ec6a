// A caller's line on descriptors: a socket handed over by the BBS host, the
// standard streams, a serial device. Bytes are read and written without
// blocking, and both ways through bounded buffers: the host is read only while
// the input (a few hundred bytes) has room, and the door may send only as much
// as the output (a few kilobytes) has room for, so neither a caller who floods
// nor one who stops reading can make the door hold more than that. The carrier
// is the connection being open; the end of input or an error takes it for
// good. The line's answers change only inside its own calls, which count
// their changes.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "pc/host/byte_queue.h"
#include "pc/host/descriptor_mode.h"
#include "pc/line.h"

namespace pc::host {

// The descriptors a stream line reads and writes (the same one for a socket
// or a device), and whether the line closes them at the end.
struct StreamEnds {
  int in = -1;
  int out = -1;
  bool owned = false;
};

class StreamLine : public Line {
 public:
  // What the input holds at most.
  static constexpr size_t bufferBound = 512;
  // What the output holds at most: it goes to the host when full and at every
  // service, in few system calls. With what the kernel holds, it is what still
  // reaches a caller who stops reading or presses Ctrl-K, so it stays a few
  // kilobytes.
  static constexpr size_t outputBound = 8 * 1024;
  // How far a caller may get ahead of the door before the line keeps only
  // the newest of what waits (see fill).
  static constexpr size_t floodBound = 64 * 1024;

  // Both descriptors are non-blocking until the line ends, when their flags
  // come back as they were.
  explicit StreamLine(StreamEnds ends);
  ~StreamLine() override;
  StreamLine(const StreamLine&) = delete;
  StreamLine& operator=(const StreamLine&) = delete;

  // Nothing while RTS is low (see setRequestToSend).
  size_t available() const final { return requestToSend_ ? inputSize() : 0; }
  size_t receive(uint8_t* bytes, size_t n) override;
  // Once the connection is gone, bytes sent go nowhere and nothing holds the
  // door back.
  size_t room() const final {
    if (!connected_) return outputBound;
    return output_.size() < outputBound ? outputBound - output_.size() : 0;
  }
  // Bytes go out when the output is full and by the next service at the
  // latest; addFds asks to wait for room to write them, so that the machine
  // does not sleep on them.
  size_t send(const uint8_t* bytes, size_t n) override;
  // Bytes the output takes before it is full enough to be written, and
  // those in the door's bytes (a byte 255 takes two where doublesIac).
  size_t roomBeforeWrite() const;
  size_t quietRoom() const override { return roomBeforeWrite() / (doublesIac() ? 2 : 1); }
  // A line in front that makes the bytes it sends (the caller's line, in the
  // caller's character set) may make them straight in the output instead of
  // copying them there, in the form they go on the wire: as they are, or
  // with every byte 255 doubled where doublesIac says so (telnet). sendSpace
  // is where n bytes may be written (room() and a few more), and sendWritten
  // sends the first n of them (n at most room()), as send would.
  virtual bool doublesIac() const { return false; }
  uint8_t* sendSpace(size_t n) { return output_.space(n); }
  void sendWritten(size_t n);
  bool carrier() const override { return connected_; }
  // Falls while the output buffer is full: the host has not taken what was
  // sent (EAGAIN), and rises when it drains.
  bool clearToSend() const override;
  bool dataSetReady() const override { return connected_; }
  uint8_t modemSignals() const override;
  // Dropping DTR (on to off) hangs up.
  void setDataTerminalReady(bool on) override;
  // There is no modem to pause the caller: while RTS is low the line hands
  // over nothing and reads nothing from the host, which holds the rest back
  // (the kernel, and TCP on a socket), so nothing the caller sends is lost,
  // up to the flood bound.
  void setRequestToSend(bool on) override;
  void addFds(std::vector<pollfd>& fds) override;
  void service() override;

 protected:
  // Bytes from the host; a raw line keeps them as they came.
  virtual void decode(const uint8_t* bytes, size_t n) { keepInput(bytes, n); }
  // Queues as much of the door's bytes as fits the output; how many. (A line
  // whose encode does more than double the byte 255 cannot be written
  // straight; see sendSpace.)
  virtual size_t encode(const uint8_t* bytes, size_t n);
  // How many bytes may be read from the host now.
  virtual size_t readLimit() const;
  // The door's hang-up: a socket is shut down, and the carrier is gone.
  virtual void hangUp();

  void keepInput(const uint8_t* bytes, size_t n);
  void queueOutput(const uint8_t* bytes, size_t n);
  size_t pendingOutput() const { return output_.size(); }
  bool connected() const { return connected_; }
  int inFd() const { return ends_.in; }
  // The carrier is gone for good; what was waiting to go out goes nowhere.
  void lose();

 private:
  size_t inputSize() const { return input_.size() - inputTaken_; }
  // Drops what the door has taken from the front of the input.
  void compactInput();
  void fill();
  // Notes what one read brought and, in a flood, drops what waits longest.
  void took(size_t n);
  void flush();
  ssize_t writeOut(const uint8_t* bytes, size_t n);
  // With no room to read, a caller who hung up is still noticed; what they
  // sent that the door never read is dropped with them.
  void watchForHangUp();

  StreamEnds ends_;
  bool outIsSocket_;
  std::optional<NonBlocking> inMode_;
  std::optional<NonBlocking> outMode_;
  std::vector<uint8_t> input_;
  size_t inputTaken_ = 0;  // the door has read input_ up to here
  ByteQueue output_{outputBound};
  bool connected_ = true;
  bool dataTerminalReady_ = false;
  bool requestToSend_ = true;
  size_t behind_ = 0;      // bytes read since the door last caught up
  bool flooding_ = false;  // behind by more than the flood bound
};

}  // namespace pc::host
