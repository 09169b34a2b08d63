// An HTTPS server on loopback for the update client's tests and benchmarks:
// its own certificate authority and server certificate, made when the server
// starts, and replies chosen by the test for each request.
//
//   update::testing::HttpsTestServer server;       // certificate for "localhost"
//   server.SetHandler([](const Request& r) { return Reply::Ok("{}"); });
//   update::TransportOptions options{.caFile = server.caFile()};
//   HttpInterface(options).Post(server.Url("/x"), "{}");
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace update::testing {

struct Request {
  std::string raw;  // header and body as received
  std::string method;
  std::string target;  // path and query
  std::string body;
};

struct Reply {
  // The status line and header fields, ending with the empty line.
  std::string head;
  std::string body;
  // The body is sent this many times over (for large downloads).
  std::int64_t bodyRepeat = 1;
  // Bytes of body sent before the connection is dropped; -1: all of it.
  std::int64_t sendLimit = -1;
  // Called once half of the body has gone out; the rest follows after it.
  std::function<void()> atHalf;
  // Nothing is answered; the connection stays open until the client leaves.
  bool silent = false;
  // When set, the head and body go out one byte per TLS record, each after a
  // call of this (a server that trickles; the test moves its clock here).
  std::function<void()> beforeEachByte;

  // "HTTP/1.0 <status> ..." with a Content-Length that fits the body.
  static Reply Status(int status, std::string body);
  static Reply Ok(std::string body) { return Status(200, std::move(body)); }
  // A reply whose header is given whole.
  static Reply Raw(std::string head, std::string body);
};

class HttpsTestServer {
 public:
  struct Options {
    // The names the server's certificate is made for (DNS names or IPv4
    // addresses).
    std::vector<std::string> certificateNames = {"localhost", "127.0.0.1"};
    // Accept connections but never complete the TLS handshake.
    bool silentHandshake = false;
  };

  HttpsTestServer();
  explicit HttpsTestServer(Options options);
  ~HttpsTestServer();
  HttpsTestServer(const HttpsTestServer&) = delete;
  HttpsTestServer& operator=(const HttpsTestServer&) = delete;

  void SetHandler(std::function<Reply(const Request&)> handler);
  int port() const { return port_; }
  // "https://<host>:<port><path>".
  std::string Url(const std::string& path, const std::string& host = "localhost") const;
  // PEM file of the server's certificate authority.
  const std::string& caFile() const { return caFile_; }
  // The folder the server's files live in (removed with the server).
  const std::string& folder() const { return folder_; }
  std::vector<Request> Requests() const;

 private:
  void Serve();
  void HandleConnection(int fd);

  Options options_;
  std::string folder_;
  std::string caFile_;
  void* sslContext_ = nullptr;
  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::function<Reply(const Request&)> handler_;
  std::vector<Request> requests_;
  std::thread thread_;
};

}  // namespace update::testing
