/*
 * Runs an HTTPS server on a free loopback port for tests, handling one connection at a time. The
 * constructor makes a fresh P-256 CA and a server certificate signed by it, writes the CA to a
 * temporary folder for clients to trust, and starts Serve on its own thread. Serve accepts
 * connections, and HandleConnection reads one request, records it, asks the handler for a Reply
 * and writes it whole, byte by byte, cut short or with a hook at half the body. WaitReadable
 * checks stop_ every 50 ms, which lets the destructor end the thread.
 */
#include "client/update/testing/https_test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace update::testing {
namespace {

// Turns a setup failure into a runtime_error, so a broken constructor fails the test instead of
// leaving a half-made server.
void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test server: ") + what);
}

// Issuer and subject are set in the context because the "hash" and "keyid" values need them to
// find the keys. X509_add_ext stores a copy, so `ext` is freed here.
void AddExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  Check(ext != nullptr, "extension");
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// An unsigned certificate for `key` named `commonName`, issued by `issuer`
// (itself when null).
X509* MakeCertificate(EVP_PKEY* key, const std::string& commonName, X509* issuer, long serial) {
  X509* cert = X509_new();
  // Version value 2 means X.509 v3, which is needed for extensions.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
  // Valid from an hour ago for a week, so a small clock difference does not make it not yet valid.
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 7 * 24 * 3600);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
  X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
  X509* signer = issuer ? issuer : cert;
  AddExtension(cert, signer, NID_subject_key_identifier, "hash");
  // A self-issued certificate becomes a CA that may sign certificates. An issued one becomes a
  // server-authentication leaf linked to its issuer's key identifier.
  if (!issuer) {
    AddExtension(cert, signer, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    AddExtension(cert, signer, NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(cert, signer, NID_ext_key_usage, "serverAuth");
    AddExtension(cert, signer, NID_authority_key_identifier, "keyid");
  }
  return cert;
}

std::string SubjectAltNames(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) {
    in_addr v4{};
    if (!text.empty()) text += ",";
    text += (inet_pton(AF_INET, name.c_str(), &v4) == 1 ? "IP:" : "DNS:") + name;
  }
  return text;
}

// Loops until every byte is written. Returns false at the first failed write, such as on a closed
// peer or the 10-second send limit.
bool WriteAll(SSL* ssl, const char* data, std::size_t size) {
  while (size > 0) {
    std::size_t written = 0;
    if (SSL_write_ex(ssl, data, size, &written) != 1) return false;
    data += written;
    size -= written;
  }
  return true;
}

// Waits until `fd` is readable or the server stops; false when it stopped.
bool WaitReadable(int fd, const std::atomic<bool>& stop) {
  // poll waits at most 50 ms, so a stop is seen within about that time. A pending connection on
  // the listening socket also counts as readable.
  while (!stop.load()) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) > 0) return true;
  }
  return false;
}

}  // namespace

Reply Reply::Status(int status, std::string body) {
  // Always a JSON content type and a Content-Length equal to the body's size. Statuses other than
  // 200 and 404 get the reason "Status".
  const char* reason = status == 200 ? "OK" : status == 404 ? "Not Found" : "Status";
  Reply reply;
  reply.head =
      "HTTP/1.0 " + std::to_string(status) + " " + reason +
      "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
      "\r\n\r\n";
  reply.body = std::move(body);
  return reply;
}

// Sends `head` exactly as given, so a test can send any header block, including one whose
// Content-Length disagrees with the body.
Reply Reply::Raw(std::string head, std::string body) {
  Reply reply;
  reply.head = std::move(head);
  reply.body = std::move(body);
  return reply;
}

HttpsTestServer::HttpsTestServer() : HttpsTestServer(Options{}) {}

HttpsTestServer::HttpsTestServer(Options options) : options_(std::move(options)) {
  char pattern[] = "/tmp/orlu-https-XXXXXX";
  // mkdtemp replaces the X's in place, so `pattern` holds the new folder's name afterwards.
  Check(mkdtemp(pattern) != nullptr, "folder");
  folder_ = pattern;
  caFile_ = folder_ + "/ca.pem";

  EVP_PKEY* caKey = EVP_EC_gen("P-256");
  EVP_PKEY* serverKey = EVP_EC_gen("P-256");
  Check(caKey && serverKey, "keys");
  X509* ca = MakeCertificate(caKey, "Loopback test CA", nullptr, 1);
  Check(X509_sign(ca, caKey, EVP_sha256()) > 0, "CA signature");
  // The first certificate name is also the common name, so certificateNames must not be empty.
  X509* server = MakeCertificate(serverKey, options_.certificateNames.front(), ca, 2);
  AddExtension(server, ca, NID_subject_alt_name, SubjectAltNames(options_.certificateNames));
  Check(X509_sign(server, caKey, EVP_sha256()) > 0, "server signature");

  FILE* pem = std::fopen(caFile_.c_str(), "w");
  Check(pem != nullptr, "CA file");
  PEM_write_X509(pem, ca);
  std::fclose(pem);

  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  Check(ctx != nullptr, "context");
  Check(SSL_CTX_use_certificate(ctx, server) == 1 && SSL_CTX_use_PrivateKey(ctx, serverKey) == 1,
        "server certificate");
  sslContext_ = ctx;
  // The SSL_CTX holds its own references to the certificate and key, so the local ones are
  // released here.
  X509_free(server);
  X509_free(ca);
  EVP_PKEY_free(serverKey);
  EVP_PKEY_free(caKey);

  // The address's port is left zero, so bind picks a free port, which getsockname then reads back.
  listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  Check(listenFd_ >= 0, "socket");
  const int one = 1;
  setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  Check(bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0, "bind");
  Check(listen(listenFd_, 16) == 0, "listen");
  socklen_t size = sizeof address;
  getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &size);
  port_ = ntohs(address.sin_port);
  // The default handler answers 404 until SetHandler replaces it. The thread starts last, after
  // every member that Serve uses is set.
  handler_ = [](const Request&) { return Reply::Status(404, ""); };
  thread_ = std::thread([this] { Serve(); });
}

HttpsTestServer::~HttpsTestServer() {
  // Setting stop_ makes Serve's next WaitReadable return false so the join ends. A connection
  // still being read can hold the join for up to the 10-second socket limits.
  stop_.store(true);
  if (thread_.joinable()) thread_.join();
  if (listenFd_ >= 0) close(listenFd_);
  SSL_CTX_free(static_cast<SSL_CTX*>(sslContext_));
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

void HttpsTestServer::SetHandler(std::function<Reply(const Request&)> handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  handler_ = std::move(handler);
}

std::string HttpsTestServer::Url(const std::string& path, const std::string& host) const {
  return "https://" + host + ":" + std::to_string(port_) + path;
}

std::vector<Request> HttpsTestServer::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // A copy is taken under the lock because the server thread appends to requests_.
  return requests_;
}

void HttpsTestServer::Serve() {
  // One connection at a time: a second client waits in the listen backlog until the current
  // connection is closed.
  while (WaitReadable(listenFd_, stop_)) {
    const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // A client that stalls cannot hold the server (and its stop) for long.
    timeval limit{};
    limit.tv_sec = 10;
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    HandleConnection(fd);
    close(fd);
  }
}

void HttpsTestServer::HandleConnection(int fd) {
  if (options_.silentHandshake) {
    // Hold the connection without a word until the client gives up.
    char byte;
    // Each byte is read and dropped. The wait ends when the client closes (recv gives 0), recv
    // fails or stop_ is set.
    while (WaitReadable(fd, stop_)) {
      if (recv(fd, &byte, 1, 0) <= 0) break;
    }
    return;
  }
  SSL* ssl = SSL_new(static_cast<SSL_CTX*>(sslContext_));
  SSL_set_fd(ssl, fd);
  // A failed handshake, such as the client rejecting the certificate, only drops the connection.
  // ERR_clear_error keeps its error off this thread's OpenSSL error queue.
  if (SSL_accept(ssl) != 1) {
    SSL_free(ssl);
    ERR_clear_error();
    return;
  }
  Request request;
  char chunk[4096];
  std::size_t headerEnd = std::string::npos;
  std::size_t contentLength = 0;
  // Reads until the header end is found and headerEnd + contentLength bytes are in, or until a
  // read fails. A 20-byte header block with Content-Length: 5 stops at 25 bytes.
  while (true) {
    if (headerEnd != std::string::npos && request.raw.size() >= headerEnd + contentLength) break;
    std::size_t got = 0;
    if (SSL_read_ex(ssl, chunk, sizeof chunk, &got) != 1) break;
    request.raw.append(chunk, got);
    if (headerEnd == std::string::npos) {
      const std::size_t end = request.raw.find("\r\n\r\n");
      if (end != std::string::npos) {
        headerEnd = end + 4;
        // Only an exact, case-sensitive "Content-Length: " before the header end counts. stoul
        // reads the digits that follow it.
        const std::size_t field = request.raw.find("Content-Length: ");
        if (field != std::string::npos && field < headerEnd) {
          contentLength = std::stoul(request.raw.substr(field + 16));
        }
      }
    }
  }
  // Method and target are split at the first two spaces. A request without a complete header keeps
  // them empty but is still recorded and handled.
  if (headerEnd != std::string::npos) {
    const std::size_t space = request.raw.find(' ');
    const std::size_t second = request.raw.find(' ', space + 1);
    request.method = request.raw.substr(0, space);
    request.target = request.raw.substr(space + 1, second - space - 1);
    request.body = request.raw.substr(headerEnd);
  }
  // The handler is copied under the lock and called without it, so a handler may call SetHandler
  // or Requests.
  std::function<Reply(const Request&)> handler;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(request);
    handler = handler_;
  }
  Reply reply = handler(request);
  // A silent reply sends nothing and keeps reading until the client gives up or the server stops.
  if (reply.silent) {
    while (WaitReadable(fd, stop_)) {
      if (SSL_read_ex(ssl, chunk, sizeof chunk, nullptr) != 1) break;
    }
    SSL_free(ssl);
    ERR_clear_error();
    return;
  }
  // beforeEachByte runs before each one-byte write of head and body. Only a send that completes
  // ends with an orderly TLS shutdown.
  if (reply.beforeEachByte) {
    const std::string all = reply.head + reply.body;
    bool ok = true;
    for (std::size_t i = 0; ok && i < all.size(); ++i) {
      reply.beforeEachByte();
      ok = WriteAll(ssl, all.data() + i, 1);
    }
    if (ok) SSL_shutdown(ssl);
    SSL_free(ssl);
    ERR_clear_error();
    return;
  }
  bool ok = WriteAll(ssl, reply.head.data(), reply.head.size());
  // The body is sent bodyRepeat times in a row and capped at sendLimit bytes, with a negative
  // sendLimit meaning no cap. A 10-byte body repeated 3 times with sendLimit 25 goes out as writes
  // of 10, 10 and 5.
  const std::int64_t total = static_cast<std::int64_t>(reply.body.size()) * reply.bodyRepeat;
  const std::int64_t limit = reply.sendLimit < 0 ? total : std::min(total, reply.sendLimit);
  std::int64_t sent = 0;
  bool halfCalled = false;
  while (ok && sent < limit && !reply.body.empty()) {
    const std::int64_t offset = sent % static_cast<std::int64_t>(reply.body.size());
    std::int64_t size =
        std::min<std::int64_t>(static_cast<std::int64_t>(reply.body.size()) - offset, limit - sent);
    // With atHalf set, the write that would cross total / 2 is cut there, so the hook runs after
    // exactly total / 2 bytes. A total of 30 from a 10-byte body goes out as writes of 10 and 5,
    // then the hook, then 5 and 10.
    if (reply.atHalf && !halfCalled) size = std::min(size, total / 2 - sent);
    if (size > 0) {
      ok = WriteAll(ssl, reply.body.data() + offset, static_cast<std::size_t>(size));
      sent += size;
    }
    if (reply.atHalf && !halfCalled && sent >= total / 2) {
      halfCalled = true;
      reply.atHalf();
    }
  }
  // An early end is a dropped connection, not an orderly close.
  if (ok && sent == total) SSL_shutdown(ssl);
  SSL_free(ssl);
  ERR_clear_error();
}

}  // namespace update::testing
