#include "client/update/https_client.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/file_io.h"
#include "platform/tcp_connection.h"

namespace update {
namespace {

void Diag(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Diag(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(stdout, format, args);
  va_end(args);
  std::fflush(stdout);
}

void InitTls() {
  static std::once_flag once;
  std::call_once(once, [] {
    OPENSSL_init_ssl(0, nullptr);
    // A server that closes early must not end the client on the next TLS
    // write; the write fails instead.
    platform::IgnoreBrokenPipe();
  });
}

std::int64_t WholeSeconds(platform::Clock& clock) {
  return std::chrono::duration_cast<std::chrono::seconds>(clock.Now().time_since_epoch()).count();
}

// The status code after the first "HTTP/" of the header block.
int StatusOf(const char* block) {
  const char* http = std::strstr(block, "HTTP/");
  int status = -1;
  if (!http || std::sscanf(http, "%*s %d", &status) != 1) return -1;
  return status;
}

platform::Clock& ClockOf(const https_context_t* ctx) {
  return ctx->options.clock ? *ctx->options.clock : platform::Clock::Real();
}

bool Cancelled(const https_context_t* ctx) {
  return ctx->options.cancel && ctx->options.cancel->load();
}

// Whether the request's deadline has come (said once in the diagnostics).
bool PastDeadline(https_context_t* ctx, platform::Clock::TimePoint now) {
  if (now < ctx->deadline) return false;
  Diag("[https_demo] the request took too long.\n");
  return true;
}

// Waits until the socket is ready, in short steps: false once the request is
// cancelled, its deadline has come, or the server stayed quiet until
// `quietUntil`.
bool WaitForServer(https_context_t* ctx, bool forWrite, platform::Clock::TimePoint quietUntil) {
  // Without a socket (a connection over memory) nothing more will come.
  if (ctx->socket == platform::kNoFile) return false;
  platform::Clock& clock = ClockOf(ctx);
  for (;;) {
    if (Cancelled(ctx)) return false;
    const platform::Clock::TimePoint now = clock.Now();
    if (PastDeadline(ctx, now)) return false;
    if (now >= quietUntil) {
      Diag("[https_demo] the server did not answer in time.\n");
      return false;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::min(ctx->deadline, quietUntil) - now);
    switch (platform::WaitForSocket(ctx->socket, forWrite,
                                    std::clamp(left, std::chrono::milliseconds(1), kWaitStep))) {
      case platform::SocketWait::kReady:
        return true;
      case platform::SocketWait::kTimedOut:
        break;
      case platform::SocketWait::kFailed:
        return false;
    }
  }
}

// Runs one TLS call (connect, read or write) on the non-blocking socket to its
// end, waiting for the server between tries. True when the call succeeded.
// The deadline is looked at before every try: a server that always has a
// byte ready never makes the client wait, yet must not keep it for long.
template <typename Call>
bool TlsCall(https_context_t* ctx, Call call) {
  platform::Clock& clock = ClockOf(ctx);
  std::optional<platform::Clock::TimePoint> quietUntil;
  for (;;) {
    if (Cancelled(ctx)) return false;
    const platform::Clock::TimePoint now = clock.Now();
    if (PastDeadline(ctx, now)) return false;
    ERR_clear_error();  // SSL_get_error reads the queue this call leaves
    const int rc = call();
    if (rc == 1) return true;
    const int error = SSL_get_error(ctx->ssl, rc);
    if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) return false;
    if (!quietUntil)
      quietUntil = now + std::chrono::seconds(std::max(1, ctx->options.timeoutSeconds));
    if (!WaitForServer(ctx, error == SSL_ERROR_WANT_WRITE, *quietUntil)) return false;
  }
}

// Reads up to `capacity` bytes; 0 when the stream ended, failed, timed out or
// was cancelled.
std::size_t ReadSome(https_context_t* ctx, char* buffer, std::size_t capacity) {
  std::size_t got = 0;
  if (!TlsCall(ctx, [&] { return SSL_read_ex(ctx->ssl, buffer, capacity, &got); })) return 0;
  return got;
}

// Reads one byte; false when the stream ended, failed, timed out or was
// cancelled.
bool ReadByte(https_context_t* ctx, char* byte) { return ReadSome(ctx, byte, 1) == 1; }

// The value of "Content-Length: " in the header block: 0 when missing or not
// ended by a carriage return, -1 when it is not a sane length.
std::int64_t ContentLengthOf(const char* block) {
  const char* field = std::strstr(block, "Content-Length: ");
  if (!field) return 0;
  const char* value = field + std::strlen("Content-Length: ");
  const char* end = std::strchr(value, '\r');
  if (!end) return 0;
  if (value == end) return -1;
  std::int64_t length = 0;
  for (const char* c = value; c < end; ++c) {
    if (*c < '0' || *c > '9') return -1;
    length = length * 10 + (*c - '0');
    if (length > kContentLengthMax) return -1;
  }
  return length;
}

class FileWriter {
 public:
  explicit FileWriter(const char* path) : fd_(platform::CreateFileForWriting(path)), owned_(true) {}
  // Writes through a descriptor the caller keeps open.
  explicit FileWriter(platform::NativeFile fd) : fd_(fd), owned_(false) {}
  ~FileWriter() { Close(); }
  bool ok() const { return fd_ != platform::kNoFile; }
  bool Write(const char* data, std::size_t size) { return platform::WriteAll(fd_, data, size); }
  bool Close() {
    if (fd_ == platform::kNoFile) return true;
    const bool closed = !owned_ || platform::CloseFile(fd_);
    fd_ = platform::kNoFile;
    return closed;
  }

 private:
  platform::NativeFile fd_;
  bool owned_;
};

}  // namespace

int https_parser_url(const char* url, std::string* host, int* port, std::string* path) {
  if (!url || std::strlen(url) <= 8 || !host || !path || !port) {
    Diag("[https_demo] url or host or path is null.\n");
    return -1;
  }
  if (std::strncmp(url, "https://", 8) != 0) {
    Diag("[https_demo] illegal url = %s.\n", url);
    return -1;
  }
  const std::string rest(url + 8);
  const std::size_t slash = rest.find('/');
  if (slash == std::string::npos) {
    Diag("[https_demo] illegal url = %s.\n", url);
    return -1;
  }
  const std::size_t hostEnd = std::min(rest.find(':'), slash);
  int parsedPort = 443;
  if (hostEnd < slash) {
    const std::string digits = rest.substr(hostEnd + 1, slash - hostEnd - 1);
    parsedPort = 0;
    bool valid = !digits.empty() && digits.size() <= 5;
    // Only up to five digits are added up: more would overflow the int.
    for (char c : digits) {
      if (!valid || c < '0' || c > '9') {
        valid = false;
        break;
      }
      parsedPort = parsedPort * 10 + (c - '0');
    }
    if (!valid || parsedPort < 1 || parsedPort > 65535) {
      Diag("[https_demo] illegal url = %s.\n", url);
      return -1;
    }
  }
  if (hostEnd == 0) {
    Diag("[https_demo] illegal url = %s.\n", url);
    return -1;
  }
  *host = rest.substr(0, hostEnd);
  *path = rest.substr(slash);
  *port = parsedPort;
  return 0;
}

namespace {

// Names under "invalid" never resolve (they are reserved for that); the
// default configuration uses them, so asking a name server is only a wait.
bool IsReservedInvalidName(std::string_view host) {
  constexpr std::string_view kSuffix = ".invalid";
  while (!host.empty() && host.back() == '.') host.remove_suffix(1);
  if (host == "invalid") return true;
  if (host.size() < kSuffix.size()) return false;
  const std::string_view tail = host.substr(host.size() - kSuffix.size());
  for (std::size_t i = 0; i < tail.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(tail[i])) != kSuffix[i]) return false;
  }
  return true;
}

}  // namespace

platform::NativeFile create_request_socket(const char* host, int port,
                                           std::chrono::milliseconds timeout) {
  if (IsReservedInvalidName(host)) {
    Diag("[http_demo] create_request_socket gethostbyname fail.\n");
    return platform::kNoFile;
  }
  platform::TcpConnectError error = platform::TcpConnectError::kNone;
  const platform::NativeFile fd = platform::ConnectTcp(host, port, timeout, &error);
  switch (error) {
    case platform::TcpConnectError::kNone:
      break;
    case platform::TcpConnectError::kNoSocket:
      Diag("[http_demo] create_request_socket create socket fail.\n");
      break;
    case platform::TcpConnectError::kLookup:
      Diag("[http_demo] create_request_socket gethostbyname fail.\n");
      break;
    case platform::TcpConnectError::kConnect:
      Diag("[http_demo] create_request_socket connect fail.\n");
      break;
  }
  return fd;
}

int https_init(https_context_t* ctx, const char* url) {
  if (!ctx) {
    Diag("[https_demo] init https_context_t is null.\n");
    return -1;
  }
  InitTls();
  if (https_parser_url(url, &ctx->host, &ctx->port, &ctx->path) != 0) {
    Diag("[https_demo] https_parser_url fail.\n");
    return -1;
  }
  auto fail = [ctx] {
    https_uninit(ctx);
    return -1;
  };
  // The deadline of the whole request starts here, with the name lookup.
  ctx->deadline = ClockOf(ctx).Now() + ctx->options.deadline;
  const std::chrono::milliseconds connectTimeout = std::min<std::chrono::milliseconds>(
      std::chrono::seconds(std::max(1, ctx->options.timeoutSeconds)), ctx->options.deadline);
  ctx->socket = create_request_socket(ctx->host.c_str(), ctx->port, connectTimeout);
  if (ctx->socket == platform::kNoFile) {
    Diag("[https_demo] create_request_socket fail.\n");
    return fail();
  }
  if (!platform::MakeNonBlocking(ctx->socket)) {
    Diag("[https_demo] create_request_socket fail.\n");
    return fail();
  }
  ctx->ssl_ctx = SSL_CTX_new(TLS_client_method());
  if (!ctx->ssl_ctx) {
    Diag("[https_demo] SSL_CTX_new fail.\n");
    return fail();
  }
  // The installer and its checksum come over this connection: only a server
  // whose certificate chains to a trusted root and names the host will do.
  SSL_CTX_set_verify(ctx->ssl_ctx, SSL_VERIFY_PEER, nullptr);
  const bool trustLoaded =
      ctx->options.caFile.empty()
          ? SSL_CTX_set_default_verify_paths(ctx->ssl_ctx) == 1
          : SSL_CTX_load_verify_locations(ctx->ssl_ctx, ctx->options.caFile.c_str(), nullptr) == 1;
  if (!trustLoaded) {
    Diag("[https_demo] trust store %s cannot be loaded.\n",
         ctx->options.caFile.empty() ? "(system)" : ctx->options.caFile.c_str());
    return fail();
  }
  ctx->ssl = SSL_new(ctx->ssl_ctx);
  if (!ctx->ssl) {
    Diag("[https_demo] SSL_new fail.\n");
    return fail();
  }
  if (SSL_set_fd(ctx->ssl, static_cast<int>(ctx->socket)) != 1)
    Diag("[https_demo] SSL_set_fd fail \n");
  bool named = false;
  if (platform::IsIpv4Address(ctx->host)) {
    named = X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ctx->ssl), ctx->host.c_str()) == 1;
  } else {
    SSL_set_tlsext_host_name(ctx->ssl, ctx->host.c_str());
    named = SSL_set1_host(ctx->ssl, ctx->host.c_str()) == 1;
  }
  if (!named) {
    Diag("[https_demo] host name %s cannot be checked.\n", ctx->host.c_str());
    return fail();
  }
  if (!TlsCall(ctx, [ctx] { return SSL_connect(ctx->ssl); })) {
    const long verify = SSL_get_verify_result(ctx->ssl);
    if (verify != X509_V_OK) {
      Diag("[https_demo] certificate verify fail: %s.\n", X509_verify_cert_error_string(verify));
    }
    Diag("[https_demo] SSL_connect fail.\n");
    ERR_clear_error();
    return fail();
  }
  return 0;
}

int https_uninit(https_context_t* ctx) {
  if (!ctx) {
    Diag("[https_demo] uninit https_context_t is null.\n");
    return -1;
  }
  ctx->host.clear();
  ctx->path.clear();
  if (ctx->ssl) SSL_free(ctx->ssl);
  ctx->ssl = nullptr;
  if (ctx->ssl_ctx) SSL_CTX_free(ctx->ssl_ctx);
  ctx->ssl_ctx = nullptr;
  platform::CloseSocket(ctx->socket);
  ctx->socket = platform::kNoFile;
  ERR_clear_error();
  return 0;
}

int https_write(https_context_t* ctx, const char* data, std::size_t length) {
  if (!ctx || !ctx->ssl) {
    Diag("[https_demo] write https_context_t or ssl is null.\n");
    return -1;
  }
  std::size_t written = 0;
  if (!TlsCall(ctx, [&] { return SSL_write_ex(ctx->ssl, data, length, &written); }) ||
      written != length)
    return -1;
  return static_cast<int>(written);
}

int https_get_status(https_context_t* ctx) {
  if (!ctx || !ctx->ssl) {
    Diag("[https_demo] get status https_context_t or ssl is null.\n");
    return -1;
  }
  char block[kHeaderBlockMax + 1] = {};
  std::size_t size = 0;
  int state = 0;  // how much of "\r\n\r\n" has been seen
  while (state < 4 && size < kHeaderBlockMax) {
    char byte = 0;
    if (!ReadByte(ctx, &byte)) break;
    block[size++] = byte;
    if (byte == '\r') {
      state = (state == 0 || state == 2) ? state + 1 : 0;
    } else if (byte == '\n') {
      state = (state == 1 || state == 3) ? state + 1 : 0;
    } else {
      state = 0;
    }
  }
  // A header that does not end in the block would leave its rest to be read
  // as body.
  if (state < 4) return -1;
  return StatusOf(block);
}

std::int64_t https_read_header(https_context_t* ctx, int* status) {
  if (!ctx || !ctx->ssl) {
    Diag("[https_demo] get status https_context_t or ssl is null.\n");
    return -1;
  }
  char block[kHeaderBlockMax + 1] = {};
  std::size_t size = 0;
  bool ended = false;
  while (size < kHeaderBlockMax) {
    if (!ReadByte(ctx, &block[size])) return -1;
    ++size;
    if (size >= 4 && std::memcmp(block + size - 4, "\r\n\r\n", 4) == 0) {
      ended = true;
      break;
    }
  }
  if (status) *status = StatusOf(block);
  if (!ended) return -1;
  const std::int64_t length = ContentLengthOf(block);
  if (length < 0) Diag("[https_demo] illegal Content-Length.\n");
  return length;
}

int https_read_content(https_context_t* ctx, char* buffer, std::size_t capacity) {
  if (!ctx || !ctx->ssl) {
    Diag("[https_demo] read content https_context_t or ssl is null.\n");
    return -1;
  }
  std::size_t size = 0;
  while (size < capacity) {
    const std::size_t got = ReadSome(ctx, buffer + size, capacity - size);
    if (got == 0) break;
    size += got;
  }
  return static_cast<int>(size);
}

namespace {

std::int64_t ReadBodyTo(https_context_t* ctx, FileWriter& file, std::int64_t expected,
                        DownloadProgressFn progress, std::intptr_t user) {
  if (!file.ok()) return -1;
  platform::Clock& clock = ClockOf(ctx);
  const std::int64_t startSecond = WholeSeconds(clock);

  // The body is gathered in a large buffer and written in few system calls;
  // TLS hands it over one record (16 KiB at most) per read.
  constexpr std::size_t kBufferSize = std::size_t{1} << 20;
  std::vector<char> buffer(kBufferSize);
  std::size_t buffered = 0;
  std::int64_t received = 0;
  int lastPercent = -1;
  bool writeFailed = false;
  while (received < expected) {
    if (ctx->options.cancel && ctx->options.cancel->load()) break;
    const std::size_t room = std::min<std::size_t>(
        kBufferSize - buffered, static_cast<std::size_t>(std::min<std::int64_t>(
                                    expected - received, static_cast<std::int64_t>(kBufferSize))));
    const std::size_t got = ReadSome(ctx, buffer.data() + buffered, room);
    if (got == 0) break;
    buffered += got;
    received += static_cast<std::int64_t>(got);
    if (buffered == kBufferSize || received == expected) {
      if (!file.Write(buffer.data(), buffered)) {
        writeFailed = true;
        break;
      }
      buffered = 0;
    }
    if (progress && expected >= 100 && WholeSeconds(clock) > startSecond) {
      // received / (expected / 100) would pass 100 for sizes that are no
      // multiple of 100 (150 bytes: 150 %).
      const int percent = static_cast<int>(received * 100 / expected);
      // One report per percentage: the receiver waits for each.
      if (percent != lastPercent) {
        lastPercent = percent;
        progress(0, percent, user);
      }
    }
  }
  if (!writeFailed && buffered > 0 && !file.Write(buffer.data(), buffered)) writeFailed = true;
  if (!file.Close() || writeFailed) return -1;
  return received;
}

bool HasConnection(https_context_t* ctx) {
  if (ctx && ctx->ssl) return true;
  Diag("[https_demo] read content https_context_t or ssl is null.\n");
  return false;
}

}  // namespace

std::int64_t https_read_to_file(https_context_t* ctx, const char* path, std::int64_t expected,
                                DownloadProgressFn progress, std::intptr_t user) {
  if (!HasConnection(ctx)) return -1;
  FileWriter file(path);
  return ReadBodyTo(ctx, file, expected, progress, user);
}

std::int64_t https_read_to_fd(https_context_t* ctx, platform::NativeFile fd, std::int64_t expected,
                              DownloadProgressFn progress, std::intptr_t user) {
  if (!HasConnection(ctx)) return -1;
  FileWriter file(fd);
  return ReadBodyTo(ctx, file, expected, progress, user);
}

namespace {

// The request as the update service expects it, byte for byte; nothing when
// it would be longer than `max`.
std::optional<std::string> ComposeRequest(const char* method, const https_context_t& ctx,
                                          const std::string& body, std::size_t max) {
  std::vector<char> request(max + 1);
  const int length = std::snprintf(
      request.data(), request.size(),
      "%s %s HTTP/1.0\r\nHost: %s:%d\r\nUser-Agent: Mozilla/4.0 (compatible; MSIE 5.01; "
      "Windows NT 5.0)\r\nCache-Control: no-cache\r\nAccept: */*\r\nContent-type: "
      "application/json\r\nContent-Length: %zu\r\n\r\n%s",
      method, ctx.path.c_str(), ctx.host.c_str(), ctx.port, body.size(), body.c_str());
  if (length < 0 || static_cast<std::size_t>(length) > max) {
    Diag("[https_demo] request too long.\n");
    return std::nullopt;
  }
  return std::string(request.data(), static_cast<std::size_t>(length));
}

bool SendRequest(https_context_t* ctx, const std::optional<std::string>& request) {
  return request &&
         https_write(ctx, request->data(), request->size()) == static_cast<int>(request->size());
}

}  // namespace

std::string HttpInterface::Post(const std::string& url, const std::string& body) {
  InitTls();
  if (url.empty()) return {};
  https_context_t ctx;
  ctx.options = options_;
  if (https_init(&ctx, url.c_str()) != 0) return {};

  std::string result;
  if (SendRequest(&ctx, ComposeRequest("POST", ctx, body, kPostRequestMax)) &&
      https_get_status(&ctx) == 200) {
    std::vector<char> reply(kPostReplyMax);
    const int got = https_read_content(&ctx, reply.data(), reply.size());
    if (got > 0) result.assign(reply.data(), static_cast<std::size_t>(got));
  }
  https_uninit(&ctx);
  return result;
}

std::int64_t HttpInterface::Get(const std::string& url, DownloadProgressFn progress,
                                std::intptr_t user, const std::string& path) {
  return Get(url, progress, user, [&path](https_context_t* ctx, std::int64_t expected,
                                          DownloadProgressFn report, std::intptr_t who) {
    return https_read_to_file(ctx, path.c_str(), expected, report, who);
  });
}

std::int64_t HttpInterface::Get(const std::string& url, DownloadProgressFn progress,
                                std::intptr_t user, platform::NativeFile fd) {
  return Get(url, progress, user,
             [fd](https_context_t* ctx, std::int64_t expected, DownloadProgressFn report,
                  std::intptr_t who) { return https_read_to_fd(ctx, fd, expected, report, who); });
}

std::int64_t HttpInterface::Get(const std::string& url, DownloadProgressFn progress,
                                std::intptr_t user, const BodyReader& readBody) {
  InitTls();
  auto failed = [&] {
    if (progress) progress(-1, 0, user);
    return std::int64_t{-1};
  };
  if (url.empty()) return failed();
  https_context_t ctx;
  ctx.options = options_;
  if (https_init(&ctx, url.c_str()) != 0) return failed();

  std::int64_t result = -1;
  if (SendRequest(&ctx, ComposeRequest("GET", ctx, "", kGetRequestMax))) {
    int status = -1;
    const std::int64_t expected = https_read_header(&ctx, &status);
    // Only the file asked for, of a size the caller can take: an error page
    // or a body without end is not saved.
    if (expected > 0 && status != 200) Diag("[https_demo] status %d.\n", status);
    if (expected > options_.maxBody) Diag("[https_demo] Content-Length too large.\n");
    if (expected > 0 && status == 200 && expected <= options_.maxBody) {
      const std::int64_t written = readBody(&ctx, expected, progress, user);
      if (written == expected) {
        result = written;
        if (progress) progress(1, 100, user);
      }
    }
  }
  https_uninit(&ctx);
  return result == -1 ? failed() : result;
}

}  // namespace update
