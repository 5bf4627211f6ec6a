// The door dialling its host: a host that does not answer in time is given
// up on at the deadline, with the reason.
#include "pc/host/connect_line.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <vector>

namespace pc::host {
namespace {

// A loopback port whose queue of calls not yet taken is full, so that one
// more call goes unanswered; its number, or 0.
uint16_t portThatDoesNotAnswer(UniqueFd& listener, std::vector<UniqueFd>& queued) {
  constexpr int smallestBacklog = 0;
  constexpr int callsToFillIt = 2;
  listener.reset(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof at;
  auto* address = reinterpret_cast<sockaddr*>(&at);
  if (bind(listener.get(), address, sizeof at) != 0 ||
      listen(listener.get(), smallestBacklog) != 0 ||
      getsockname(listener.get(), address, &length) != 0) {
    return 0;
  }
  // Without waiting: a call beyond the queue's room would wait for ever.
  for (int i = 0; i < callsToFillIt; ++i) {
    queued.emplace_back(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    connect(queued.back().get(), address, sizeof at);
  }
  return ntohs(at.sin_port);
}

TEST(ConnectLine, HostThatDoesNotAnswerIsGivenUpAtTheDeadline) {
  constexpr std::chrono::milliseconds shortTimeout{300};
  UniqueFd listener;
  std::vector<UniqueFd> queued;
  uint16_t port = portThatDoesNotAnswer(listener, queued);
  ASSERT_NE(port, 0);
  std::string error;
  auto start = std::chrono::steady_clock::now();
  UniqueFd fd = dialHost("127.0.0.1", port, error, shortTimeout);
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(fd);
  EXPECT_EQ(error, "cannot connect: Connection timed out");
  EXPECT_GE(took, shortTimeout);
}

TEST(ConnectLine, UnansweredLineHasNoCarrierAndSwallowsWhatIsSent) {
  UnansweredLine line;
  const uint8_t bytes[] = {'h', 'i'};
  EXPECT_FALSE(line.carrier());
  EXPECT_FALSE(line.dataSetReady());
  EXPECT_EQ(line.send(bytes, sizeof bytes), sizeof bytes);
  EXPECT_EQ(line.available(), 0u);
}

}  // namespace
}  // namespace pc::host
