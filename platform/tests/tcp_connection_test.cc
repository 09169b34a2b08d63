// Outgoing connections against listeners on the loopback: one that accepts,
// a port nobody listens on, one whose queue is full, and a peer that never
// answers.
#include "platform/tcp_connection.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <vector>

namespace platform {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// A socket listening on 127.0.0.1 at a port of its own, which accepts nothing
// by itself: connections wait in its queue of `backlog`.
class Listener {
 public:
  explicit Listener(int backlog = 16) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        ::listen(fd_, backlog) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) == 0)
      port_ = ntohs(address.sin_port);
  }
  ~Listener() { Close(); }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

struct Attempt {
  int fd;
  TcpConnectError error;
  milliseconds took;
};

Attempt Connect(const std::string& host, int port, milliseconds timeout) {
  Attempt attempt{};
  const auto start = steady_clock::now();
  attempt.error = TcpConnectError::kConnect;  // overwritten by the call
  attempt.fd = ConnectTcp(host, port, timeout, &attempt.error);
  attempt.took = std::chrono::duration_cast<milliseconds>(steady_clock::now() - start);
  return attempt;
}

TEST(TcpConnectionTest, ConnectsOrSaysWhichStepFailed) {
  Listener listening;
  ASSERT_GT(listening.port(), 0);
  Listener closed;
  const int refusedPort = closed.port();
  closed.Close();

  const struct {
    const char* name;
    std::string host;
    int port;
    TcpConnectError error;
  } cases[] = {
      {"by address", "127.0.0.1", listening.port(), TcpConnectError::kNone},
      {"by name", "localhost", listening.port(), TcpConnectError::kNone},
      {"nobody listens", "127.0.0.1", refusedPort, TcpConnectError::kConnect},
      {"no such name", "", listening.port(), TcpConnectError::kLookup},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Attempt attempt = Connect(c.host, c.port, milliseconds(2000));
    EXPECT_EQ(attempt.error, c.error);
    EXPECT_EQ(attempt.fd >= 0, c.error == TcpConnectError::kNone);
    // A refusal is an answer: it is not waited out.
    EXPECT_LT(attempt.took, milliseconds(1500));
    CloseSocket(attempt.fd);
  }
}

TEST(TcpConnectionTest, ConnectGivesUpAfterTheTimeOut) {
  // Once the queue is full, a new handshake is no longer answered.
  Listener full(0);
  ASSERT_GT(full.port(), 0);
  std::vector<int> open;
  Attempt attempt{};
  for (int i = 0; i < 8; ++i) {
    attempt = Connect("127.0.0.1", full.port(), milliseconds(300));
    if (attempt.fd < 0) break;
    open.push_back(attempt.fd);
  }
  for (int fd : open) CloseSocket(fd);
  ASSERT_LT(attempt.fd, 0) << "every connection was taken";
  EXPECT_EQ(attempt.error, TcpConnectError::kConnect);
  EXPECT_GE(attempt.took, milliseconds(250));
  EXPECT_LT(attempt.took, milliseconds(3000));
}

TEST(TcpConnectionTest, AReadFromAPeerThatNeverAnswersGivesUpAfterTheTimeOut) {
  Listener silent;
  const Attempt attempt = Connect("127.0.0.1", silent.port(), milliseconds(300));
  ASSERT_GE(attempt.fd, 0);
  char byte = 0;
  const auto start = steady_clock::now();
  const ssize_t got = ::recv(attempt.fd, &byte, 1, 0);
  const int error = errno;
  const auto took = std::chrono::duration_cast<milliseconds>(steady_clock::now() - start);
  CloseSocket(attempt.fd);
  EXPECT_EQ(got, -1);
  EXPECT_TRUE(error == EAGAIN || error == EWOULDBLOCK) << error;
  EXPECT_GE(took, milliseconds(250));
  EXPECT_LT(took, milliseconds(3000));
}

// A resolver cannot be interrupted: a lookup that never ends is left behind
// on its own thread, and the connect fails at its time-out all the same.
TEST(TcpConnectionTest, ANameLookupThatNeverEndsGivesUpAtTheTimeOut) {
  Listener listening;
  auto release = std::make_shared<std::promise<void>>();
  std::shared_future<void> released = release->get_future().share();
  TcpConnectError error = TcpConnectError::kNone;
  const int fd = ConnectTcp("stuck.example", listening.port(), milliseconds(200), &error,
                            [released](const std::string&) -> std::optional<std::uint32_t> {
                              released.wait();
                              return htonl(INADDR_LOOPBACK);
                            });
  EXPECT_EQ(fd, -1);
  EXPECT_EQ(error, TcpConnectError::kLookup);
  release->set_value();

  // A lookup that answers in time is used.
  const int reached = ConnectTcp(
      "loopback.example", listening.port(), milliseconds(5000), &error,
      [](const std::string&) -> std::optional<std::uint32_t> { return htonl(INADDR_LOOPBACK); });
  EXPECT_GE(reached, 0);
  EXPECT_EQ(error, TcpConnectError::kNone);
  CloseSocket(reached);
}

TEST(TcpConnectionTest, Ipv4AddressesAreToldFromNames) {
  const struct {
    const char* host;
    bool address;
  } cases[] = {{"127.0.0.1", true}, {"192.0.2.255", true}, {"localhost", false},   {"::1", false},
               {"1.2.3", false},    {"256.1.1.1", false},  {"example.com", false}, {"", false}};
  for (const auto& c : cases) EXPECT_EQ(IsIpv4Address(c.host), c.address) << c.host;
}

}  // namespace
}  // namespace platform
