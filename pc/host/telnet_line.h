// The caller on a telnet connection (RFC 854), with libtelnet doing the
// protocol: at the start the door offers to echo and to suppress go-ahead
// (RFC 857, RFC 858) and asks for binary both ways (RFC 856); byte 255 is
// sent as IAC IAC; telnet commands never reach the door, and neither do
// subnegotiations, however long; and the end of a line, which a telnet
// client sends as CR LF or CR NUL, arrives as the CR a PC terminal program
// sends for Enter.
#pragma once

#include <stddef.h>
// (libtelnet.h uses size_t without declaring it.)
#include <libtelnet.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "pc/host/stream_line.h"

namespace pc::host {

class TelnetLine final : public StreamLine {
 public:
  // The negotiation goes out at once.
  explicit TelnetLine(StreamEnds ends);
  bool doublesIac() const override { return true; }

 protected:
  void decode(const uint8_t* bytes, size_t n) override;
  // Escaped bytes count against the output's room: a byte 255 takes two.
  size_t encode(const uint8_t* bytes, size_t n) override;
  // Reading may make libtelnet answer the caller's negotiation, which goes
  // out ahead of the door's bytes: the answers have room of their own beyond
  // the output's bound, and nothing is read while it is used up.
  size_t readLimit() const override;

 private:
  struct Free {
    void operator()(telnet_t* telnet) const { telnet_free(telnet); }
  };
  // Where the caller's bytes stand in the telnet grammar (RFC 854, 855).
  enum class Input : uint8_t {
    data,
    command,                // after IAC
    option,                 // after IAC WILL, WONT, DO or DONT
    subnegotiationOption,   // after IAC SB
    subnegotiation,         // the parameters
    subnegotiationCommand,  // after an IAC among the parameters
  };

  static void onEvent(telnet_t* telnet, telnet_event_t* event, void* self);
  void takeInput(uint8_t byte, std::vector<uint8_t>& kept);
  void keepData(const uint8_t* bytes, size_t n);

  std::unique_ptr<telnet_t, Free> telnet_;
  Input input_ = Input::data;
  bool afterCr_ = false;  // the last data byte was CR
};

}  // namespace pc::host
