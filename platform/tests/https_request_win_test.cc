// The system's HTTPS stack as the update client would use it: what it
// refuses, and how a request that cannot finish ends.
#include "platform/https_request.h"

#include <gtest/gtest.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <atomic>
#include <string>

namespace platform {
namespace {

bool Keep(const HttpsReplyHead&) { return true; }
bool KeepBody(const char*, std::size_t) { return true; }

TEST(HttpsRequestTest, RefusesWhatIsNotAnHttpsAddress) {
  for (const char* url : {"http://127.0.0.1/", "ftp://host/x", "not an address", ""}) {
    std::string problem;
    EXPECT_EQ(SendHttpsRequest("GET", url, "", {}, Keep, KeepBody, &problem),
              HttpsOutcome::kRefused)
        << url;
    EXPECT_FALSE(problem.empty()) << url;
  }
}

TEST(HttpsRequestTest, NoServerFailsAndACancelledRequestDoesNotStart) {
  // A port with nobody listening (the listener is closed before the request).
  WSADATA data;
  ASSERT_EQ(::WSAStartup(MAKEWORD(2, 2), &data), 0);
  SOCKET listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
  int size = sizeof address;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
  ::closesocket(listener);
  ::WSACleanup();
  const std::string url = "https://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/x";

  std::string problem;
  bool headSeen = false;
  EXPECT_EQ(SendHttpsRequest("GET", url, "", {},
                             [&headSeen](const HttpsReplyHead&) { return headSeen = true; },
                             KeepBody, &problem),
            HttpsOutcome::kFailed);
  EXPECT_FALSE(headSeen);
  EXPECT_FALSE(problem.empty());

  std::atomic<bool> cancel{true};
  HttpsRequestOptions options;
  options.cancel = &cancel;
  EXPECT_EQ(SendHttpsRequest("GET", url, "", options, Keep, KeepBody), HttpsOutcome::kCancelled);
}

}  // namespace
}  // namespace platform
