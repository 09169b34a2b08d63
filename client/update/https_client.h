// A small HTTPS client for the update service: one TCP connection, a TLS
// session on it, one HTTP/1.0 request and a reader for the response. POST
// returns the reply's body; GET saves it to a file with progress reports.
//
// The server's certificate and host name are checked against the system's
// trust store (or a configured CA file). Every wait is bounded twice: by a
// time-out for a server that goes quiet, and by one deadline for the whole
// request (name lookup, connect, handshake, header and body), so that a
// server sending a byte now and then cannot hold a request for long. A
// cancel flag is looked at in every wait. Diagnostic lines go to the standard
// output, each beginning with "[https_demo]" or "[http_demo]".
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/clock.h"
#include "platform/os_types.h"

using SSL_CTX = struct ssl_ctx_st;
using SSL = struct ssl_st;

namespace update {

// code 0: progress with the percentage so far; 1: finished (100); -1: failed
// (0). `user` is handed through unchanged.
using DownloadProgressFn = void (*)(int code, int percent, std::intptr_t user);

// How requests reach the server.
struct TransportOptions {
  // PEM file of the certificates to trust; empty: the system's trust store.
  std::string caFile;
  // The longest wait for the server in one step (connecting, a read, a write).
  int timeoutSeconds = 30;
  // When set and true, a request stops at its next wait (and fails).
  const std::atomic<bool>* cancel = nullptr;
  // Whose time decides when progress is first reported and when the
  // deadline is reached; null: the real one.
  platform::Clock* clock = nullptr;
  // The whole request, from the name lookup to the last byte of the body.
  std::chrono::milliseconds deadline = std::chrono::seconds(60);
  // A GET whose Content-Length is larger is refused before anything is saved.
  std::int64_t maxBody = std::int64_t{1} << 40;
};

// Limits of the requests and replies.
inline constexpr std::size_t kPostRequestMax = 1024;
inline constexpr std::size_t kGetRequestMax = 2048;
inline constexpr std::size_t kHeaderBlockMax = 1023;
inline constexpr std::size_t kPostReplyMax = 4096;
// Larger Content-Length values are refused as nonsense.
inline constexpr std::int64_t kContentLengthMax = std::int64_t{1} << 40;
// How often a wait for the server looks at the cancel flag and the deadline.
inline constexpr std::chrono::milliseconds kWaitStep{100};

// One request's connection.
struct https_context_t {
  platform::NativeFile socket = platform::kNoFile;
  SSL_CTX* ssl_ctx = nullptr;
  SSL* ssl = nullptr;
  std::string host;
  std::string path;
  int port = 0;
  TransportOptions options;
  // Set by https_init from options.deadline; none before.
  platform::Clock::TimePoint deadline = platform::Clock::TimePoint::max();
};

// "https://host[:port]/path" -> host, port (443 unless given) and path
// (beginning with "/"). 0, or -1 for anything else.
int https_parser_url(const char* url, std::string* host, int* port, std::string* path);
// A connected IPv4 stream socket, or kNoFile; the lookup and the connect take
// at most `timeout`.
platform::NativeFile create_request_socket(const char* host, int port,
                                           std::chrono::milliseconds timeout);
// Parses `url` into `ctx`, connects and completes the TLS handshake with a
// verified server (ctx->options says how). 0, or -1 with everything released.
int https_init(https_context_t* ctx, const char* url);
int https_uninit(https_context_t* ctx);
// Writes the whole request in one TLS write; the bytes written or -1.
int https_write(https_context_t* ctx, const char* data, std::size_t length);
// The status of the reply; the header block is consumed. -1 when there is
// none or the header does not end within the block.
int https_get_status(https_context_t* ctx);
// Reads the header block, stores the status (or -1) in `status` and returns
// the Content-Length: 0 when absent, -1 on a read failure or a length that
// is malformed, negative or beyond kContentLengthMax.
std::int64_t https_read_header(https_context_t* ctx, int* status);
// Reads until the stream ends or `capacity` bytes are in `buffer`; the count
// or -1 without a connection.
int https_read_content(https_context_t* ctx, char* buffer, std::size_t capacity);
// Saves `expected` bytes of body to `path` ("wb"), reporting progress once a
// whole clock second has passed since the start; the bytes written or -1.
std::int64_t https_read_to_file(https_context_t* ctx, const char* path, std::int64_t expected,
                                DownloadProgressFn progress, std::intptr_t user);
// The same through the open descriptor `fd`, from its current offset; the
// descriptor stays open.
std::int64_t https_read_to_fd(https_context_t* ctx, platform::NativeFile fd, std::int64_t expected,
                              DownloadProgressFn progress, std::intptr_t user);

class HttpInterface {
 public:
  explicit HttpInterface(TransportOptions options = {}) : options_(std::move(options)) {}

  // The reply's body when the status is 200; empty on any failure.
  std::string Post(const std::string& url, const std::string& body);
  // Saves the body of a reply with status 200 and a Content-Length from 1 to
  // options.maxBody to `path`; the bytes saved, or -1 after a (-1, 0, user)
  // report.
  std::int64_t Get(const std::string& url, DownloadProgressFn progress, std::intptr_t user,
                   const std::string& path);
  // The same through the open descriptor `fd`, which stays open.
  std::int64_t Get(const std::string& url, DownloadProgressFn progress, std::intptr_t user,
                   platform::NativeFile fd);

 private:
  using BodyReader = std::function<std::int64_t(https_context_t*, std::int64_t expected,
                                                DownloadProgressFn, std::intptr_t user)>;
  std::int64_t Get(const std::string& url, DownloadProgressFn progress, std::intptr_t user,
                   const BodyReader& readBody);

  TransportOptions options_;
};

}  // namespace update
