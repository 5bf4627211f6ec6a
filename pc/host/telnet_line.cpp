// The telnet line: libtelnet's negotiation and escaping around a stream line.
#include "pc/host/telnet_line.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace pc::host {
namespace {

constexpr uint8_t cr = 0x0D, lf = 0x0A, nul = 0x00;
constexpr uint8_t iac = TELNET_IAC, sb = TELNET_SB, se = TELNET_SE;

// The commands that an option code follows.
constexpr bool takesOption(uint8_t command) {
  return command == TELNET_WILL || command == TELNET_WONT || command == TELNET_DO ||
         command == TELNET_DONT;
}

// The options the door agrees to when the caller asks: it echoes but does not
// want the caller to; go-ahead suppressed and binary both ways.
constexpr telnet_telopt_t options[] = {
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {-1, 0, 0},
};

struct Offer {
  unsigned char command;
  unsigned char option;
};

// What the door says first.
constexpr std::array<Offer, 5> openingOffers = {{
    {TELNET_WILL, TELNET_TELOPT_ECHO},
    {TELNET_WILL, TELNET_TELOPT_SGA},
    {TELNET_DO, TELNET_TELOPT_SGA},
    {TELNET_WILL, TELNET_TELOPT_BINARY},
    {TELNET_DO, TELNET_TELOPT_BINARY},
}};

// Room beyond the output's bound for answers to the caller's negotiation. An
// answer is never longer than the command it answers, a read takes no more
// than the input holds, and a command cut by the end of a read is at most a
// few bytes.
constexpr size_t answerRoom = StreamLine::bufferBound;
constexpr size_t cutCommand = 3;

}  // namespace

TelnetLine::TelnetLine(StreamEnds ends)
    : StreamLine(ends), telnet_(telnet_init(options, onEvent, 0, this)) {
  if (!telnet_) {
    lose();
    return;
  }
  for (const Offer& offer : openingOffers) {
    telnet_negotiate(telnet_.get(), offer.command, offer.option);
  }
  service();
}

// libtelnet reads what is left once the subnegotiations are out: the door
// uses none, and libtelnet would hand the rest of one longer than its 16 KB
// buffer on as data, or start decompressing the input at the caller's word.
void TelnetLine::decode(const uint8_t* bytes, size_t n) {
  std::vector<uint8_t> kept;
  kept.reserve(n + 1);  // an IAC held back from the read before, and this one
  for (size_t i = 0; i < n; ++i) takeInput(bytes[i], kept);
  if (!kept.empty())
    telnet_recv(telnet_.get(), reinterpret_cast<const char*>(kept.data()), kept.size());
}

// One byte of the caller's: kept for libtelnet unless it belongs to a
// subnegotiation (IAC SB option parameters IAC SE). An IAC waits for the
// byte behind it, which tells whether a subnegotiation starts.
void TelnetLine::takeInput(uint8_t byte, std::vector<uint8_t>& kept) {
  switch (input_) {
    case Input::data:
      if (byte == iac) {
        input_ = Input::command;
      } else {
        kept.push_back(byte);
      }
      return;
    case Input::command:
      if (byte == sb) {
        input_ = Input::subnegotiationOption;
        return;
      }
      kept.push_back(iac);
      kept.push_back(byte);
      input_ = takesOption(byte) ? Input::option : Input::data;
      return;
    case Input::option:
      kept.push_back(byte);
      input_ = Input::data;
      return;
    case Input::subnegotiationOption:  // any code, 255 too
      input_ = Input::subnegotiation;
      return;
    case Input::subnegotiation:
      if (byte == iac) input_ = Input::subnegotiationCommand;
      return;
    case Input::subnegotiationCommand:
      // IAC IAC is a parameter byte 255 and IAC SE the end; any other
      // command ends the parameters too and is read as a command, as
      // libtelnet reads it.
      if (byte == iac) {
        input_ = Input::subnegotiation;
      } else if (byte == se) {
        input_ = Input::data;
      } else {
        input_ = Input::command;
        takeInput(byte, kept);
      }
      return;
  }
}

// Plain bytes up to the next 255 cost one each, the 255 two.
size_t TelnetLine::encode(const uint8_t* bytes, size_t n) {
  size_t space = room();
  size_t count = 0;
  while (count < n && space > 0) {
    size_t run = std::min(n - count, space);
    const void* found = std::memchr(bytes + count, iac, run);
    if (!found) {
      count += run;
      break;
    }
    size_t plain = size_t(static_cast<const uint8_t*>(found) - (bytes + count));
    count += plain;
    space -= plain;
    if (space < 2) break;
    ++count;
    space -= 2;
  }
  if (count > 0) telnet_send(telnet_.get(), reinterpret_cast<const char*>(bytes), count);
  return count;
}

size_t TelnetLine::readLimit() const {
  size_t limit = outputBound + answerRoom - cutCommand;
  size_t answers = pendingOutput() < limit ? limit - pendingOutput() : 0;
  return std::min(StreamLine::readLimit(), answers);
}

void TelnetLine::onEvent(telnet_t*, telnet_event_t* event, void* self) {
  auto* line = static_cast<TelnetLine*>(self);
  switch (event->type) {
    case TELNET_EV_DATA:
      line->keepData(reinterpret_cast<const uint8_t*>(event->data.buffer), event->data.size);
      break;
    case TELNET_EV_SEND:
      line->queueOutput(reinterpret_cast<const uint8_t*>(event->data.buffer), event->data.size);
      break;
    case TELNET_EV_ERROR:  // libtelnet cannot go on with this connection
      line->lose();
      break;
    default:  // commands, negotiation and subnegotiation: not for the door
      break;
  }
}

// CR LF and CR NUL are the telnet end of line (RFC 854); the door hears CR.
void TelnetLine::keepData(const uint8_t* bytes, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    bool folded = afterCr_ && (bytes[i] == lf || bytes[i] == nul);
    afterCr_ = bytes[i] == cr;
    if (!folded) keepInput(&bytes[i], 1);
  }
}

}  // namespace pc::host
