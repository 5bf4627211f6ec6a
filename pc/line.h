// The caller's line behind a serial port: bytes in, bytes out and the modem
// signals. Back-ends: a telnet or raw socket, stdin/stdout, a serial device,
// a listening socket (pc/host), and a scripted line for tests.
#pragma once

#include <poll.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pc {

class Line {
 public:
  virtual ~Line() = default;

  // Bytes the caller sent that have not been taken yet (bounded: a back-end
  // reads from its host only while it has room).
  virtual size_t available() const = 0;
  // Takes up to n received bytes; how many.
  virtual size_t receive(uint8_t* bytes, size_t n) = 0;
  // Room to send: how many bytes send would take now (0 while the caller
  // does not read; a back-end holds only a small fixed amount).
  virtual size_t room() const = 0;
  // Sends up to n bytes; how many were taken.
  virtual size_t send(const uint8_t* bytes, size_t n) = 0;
  // How many bytes send would take with nothing it answers changing but its
  // room: no write to the host, CTS still up. A device may hold that many
  // back and hand them over together. 0 when the line cannot tell.
  virtual size_t quietRoom() const { return 0; }

  // Modem signals from the line.
  virtual bool carrier() const = 0;       // DCD
  virtual bool clearToSend() const = 0;   // CTS
  virtual bool dataSetReady() const = 0;  // DSR
  // The three at once, as MSR lays them out (CTS 10h, DSR 20h, DCD 80h):
  // the UART looks at them on every register access, and a line that
  // knows them together answers in one call.
  virtual uint8_t modemSignals() const {
    return uint8_t((clearToSend() ? 0x10 : 0) | (dataSetReady() ? 0x20 : 0) |
                   (carrier() ? 0x80 : 0));
  }
  // Modem signals to the line.
  virtual void setDataTerminalReady(bool on) = 0;  // DTR; dropping it hangs up
  virtual void setRequestToSend(bool on) = 0;      // RTS

  // Host side: descriptors to wait on, and pulling whatever is ready
  // without blocking.
  virtual void addFds(std::vector<pollfd>& fds) = 0;
  virtual void service() = 0;

  // A count that moves whenever what available, room and the modem signals
  // answer may have changed, so that the UART asks again only then. A line
  // whose answers change only inside its own calls (receive, send, the
  // signal setters, service) moves it there and says so with
  // countChanges; any other line reports a change at every look.
  uint64_t changes() const { return countsChanges_ ? changes_ : ++changes_; }
  bool countsChanges() const { return countsChanges_; }
  // Where the count lives, so that a look is one load; null for a line that
  // does not count.
  const uint64_t* ownCount() const { return countsChanges_ ? &changes_ : nullptr; }

 protected:
  void countChanges(bool on) { countsChanges_ = on; }
  void changed() { ++changes_; }

 private:
  mutable uint64_t changes_ = 0;
  bool countsChanges_ = false;
};

}  // namespace pc
