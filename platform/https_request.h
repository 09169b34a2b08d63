// One HTTPS request through Windows' own HTTP stack (WinHTTP), whose TLS
// checks the server's certificate and name against the system's trust store.
// Only https: a plain connection is refused. Every wait is bounded by a
// time-out for a server that goes quiet and by one deadline for the whole
// request; a cancel flag ends the request within a tenth of a second (both
// by closing the request, which ends a call in progress on Windows; Wine's
// stack does not, and a server that accepts and stays silent holds a request
// there).
//
// Windows only: on Linux the update client's transport speaks TLS itself
// (OpenSSL, the system's trust store).
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

struct HttpsRequestOptions {
  // The longest wait for the server in one step (name lookup, connect, send,
  // a read).
  int timeoutSeconds = 30;
  // The whole request, from the name lookup to the last byte of the body.
  std::chrono::milliseconds deadline = std::chrono::seconds(60);
  // When set and true, the request stops (and fails).
  const std::atomic<bool>* cancel = nullptr;
};

struct HttpsReplyHead {
  int status = -1;
  std::int64_t contentLength = -1;  // -1: the reply gave none
};

enum class HttpsOutcome {
  kDone,       // the reply was read to its end (or as far as the body reader wanted)
  kRefused,    // the URL is not an https URL of a host
  kFailed,     // the connection, TLS (an untrusted server among them) or HTTP failed
  kStopped,    // the head or body reader said stop
  kCancelled,  // the cancel flag was set
  kTimedOut,   // the deadline came
};

// Sends `method` (GET, POST) with `body` to `url` ("https://host[:port]/path").
// `onHead` sees the status and length and may stop the request (false);
// `onBody` gets the body in pieces and may stop it too. `problem` (may be
// null) says what failed.
HttpsOutcome SendHttpsRequest(std::string_view method, const std::string& url,
                              std::string_view body, const HttpsRequestOptions& options,
                              const std::function<bool(const HttpsReplyHead&)>& onHead,
                              const std::function<bool(const char*, std::size_t)>& onBody,
                              std::string* problem = nullptr);

}  // namespace platform
