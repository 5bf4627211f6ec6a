// The listen line: one telnet caller accepted on a TCP port.
#include "pc/host/listen_line.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace pc::host {
namespace {

std::string systemError(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

std::string addressText(const sockaddr_storage& address) {
  char host[NI_MAXHOST], port[NI_MAXSERV];
  if (getnameinfo(reinterpret_cast<const sockaddr*>(&address), sizeof address, host, sizeof host,
                  port, sizeof port, NI_NUMERICHOST | NI_NUMERICSERV) != 0) {
    return "?";
  }
  bool v6 = address.ss_family == AF_INET6;
  return (v6 ? "[" : "") + std::string(host) + (v6 ? "]:" : ":") + port;
}

// A socket listening on one of the host's addresses; the reason when none.
UniqueFd listenOnFirst(const addrinfo* addresses, std::string& error) {
  for (const addrinfo* a = addresses; a; a = a->ai_next) {
    UniqueFd fd(
        socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol));
    if (!fd) {
      error = systemError("cannot make a socket");
      continue;
    }
    int on = 1;
    setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(fd.get(), a->ai_addr, a->ai_addrlen) != 0) {
      error = systemError("cannot bind");
    } else if (listen(fd.get(), 1) != 0) {
      error = systemError("cannot listen");
    } else {
      return fd;
    }
  }
  return UniqueFd();
}

}  // namespace

std::unique_ptr<ListenLine> ListenLine::open(const std::string& host, uint16_t port,
                                             std::string& error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* addresses = nullptr;
  int failed = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &addresses);
  if (failed != 0) {
    error = "unknown address " + host + ": " + gai_strerror(failed);
    return nullptr;
  }
  UniqueFd listener = listenOnFirst(addresses, error);
  freeaddrinfo(addresses);
  if (!listener) return nullptr;
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  getsockname(listener.get(), reinterpret_cast<sockaddr*>(&bound), &length);
  return std::make_unique<ListenLine>(std::move(listener), addressText(bound));
}

ListenLine::ListenLine(UniqueFd listener, std::string address)
    : listener_(std::move(listener)), address_(std::move(address)) {
  countChanges(true);
}

size_t ListenLine::receive(uint8_t* bytes, size_t n) {
  if (!caller_) return 0;
  size_t count = caller_->receive(bytes, n);
  follow();
  return count;
}

// Before anyone calls, bytes go nowhere, as with a modem that has no carrier.
size_t ListenLine::send(const uint8_t* bytes, size_t n) {
  if (!caller_) return n;
  size_t taken = caller_->send(bytes, n);
  follow();
  return taken;
}

void ListenLine::setDataTerminalReady(bool on) {
  if (dataTerminalReady_ && !on && !caller_) listener_.reset();
  dataTerminalReady_ = on;
  if (!caller_) return;
  caller_->setDataTerminalReady(on);
  follow();
}

void ListenLine::setRequestToSend(bool on) {
  requestToSend_ = on;
  if (!caller_) return;
  caller_->setRequestToSend(on);
  follow();
}

void ListenLine::addFds(std::vector<pollfd>& fds) {
  if (caller_) {
    caller_->addFds(fds);
  } else if (listener_) {
    fds.push_back({listener_.get(), POLLIN, 0});
  }
}

void ListenLine::service() {
  if (caller_) {
    caller_->service();
    follow();
    return;
  }
  if (!listener_) return;
  int fd = accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return;
  listener_.reset();  // one caller only
  caller_ = std::make_unique<TelnetLine>(StreamEnds{fd, fd, true});
  caller_->setDataTerminalReady(dataTerminalReady_);
  caller_->setRequestToSend(requestToSend_);
  callerChanges_ = caller_->changes();
  changed();
}

void ListenLine::follow() {
  uint64_t now = caller_->changes();
  if (now != callerChanges_) changed();
  callerChanges_ = now;
}

}  // namespace pc::host
