// Replies of the update service over HTTPS: the status line, the header block
// and the body, read from the TLS stream by the HTTPS client's readers.
//
// The TLS session is real: a client and a server end joined by memory
// buffers, made once per process. Each input is sent by the server end and
// read by the client end the way a request reads it.
//
// Input: one byte choosing the request (even: the POST of the update check,
// odd: the GET of the installer), then the reply's bytes.
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/stat.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "client/update/https_client.h"
#include "fuzz/fuzz_support.h"
#include "platform/clock.h"

using fuzz::Check;

namespace {

struct TlsPair {
  SSL* client = nullptr;
  SSL* server = nullptr;
};

X509* SelfSigned(EVP_PKEY* key) {
  X509* cert = X509_new();
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  X509_gmtime_adj(X509_getm_notBefore(cert), 0);
  X509_gmtime_adj(X509_getm_notAfter(cert), 3600L * 24 * 365);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("update.example.com"), -1, -1,
                             0);
  X509_set_issuer_name(cert, name);
  X509_sign(cert, key, EVP_sha256());
  return cert;
}

TlsPair& Pair() {
  static TlsPair pair = [] {
    TlsPair made;
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = SelfSigned(key);
    SSL_CTX* serverCtx = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(serverCtx, cert);
    SSL_CTX_use_PrivateKey(serverCtx, key);
    SSL_CTX* clientCtx = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_verify(clientCtx, SSL_VERIFY_NONE, nullptr);
    made.client = SSL_new(clientCtx);
    made.server = SSL_new(serverCtx);
    BIO* toServer = BIO_new(BIO_s_mem());
    BIO* toClient = BIO_new(BIO_s_mem());
    BIO_set_mem_eof_return(toServer, -1);
    BIO_set_mem_eof_return(toClient, -1);
    BIO_up_ref(toServer);
    BIO_up_ref(toClient);
    SSL_set_bio(made.client, toClient, toServer);
    SSL_set_bio(made.server, toServer, toClient);
    SSL_set_connect_state(made.client);
    SSL_set_accept_state(made.server);
    bool clientDone = false, serverDone = false;
    for (int round = 0; round < 20 && !(clientDone && serverDone); ++round) {
      clientDone = clientDone || SSL_do_handshake(made.client) == 1;
      serverDone = serverDone || SSL_do_handshake(made.server) == 1;
    }
    if (!clientDone || !serverDone) std::abort();
    X509_free(cert);
    EVP_PKEY_free(key);
    SSL_CTX_free(serverCtx);
    SSL_CTX_free(clientCtx);
    return made;
  }();
  return pair;
}

// Everything the readers left unread, so the next input starts clean.
void Drain(SSL* client) {
  char buffer[16384];
  std::size_t got = 0;
  while (SSL_read_ex(client, buffer, sizeof buffer, &got) == 1) {
  }
  ERR_clear_error();
}

// Each look at the time finds a second gone, so every chunk reports progress.
class SteppingClock final : public platform::Clock {
 public:
  TimePoint Now() const override { return now_ += std::chrono::seconds(1); }
  void SleepFor(Duration) override {}

 private:
  mutable TimePoint now_{};
};

void Progress(int code, int percent, std::intptr_t) {
  Check(code >= -1 && code <= 1 && percent >= 0 && percent <= 100);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 65536) return 0;
  TlsPair& pair = Pair();
  for (std::size_t sent = 1; sent < size;) {
    std::size_t written = 0;
    if (SSL_write_ex(pair.server, data + sent, size - sent, &written) != 1) std::abort();
    sent += written;
  }

  SteppingClock clock;
  update::https_context_t ctx;
  ctx.ssl = pair.client;
  ctx.options.clock = &clock;
  if (data[0] % 2 == 0) {
    // The update check: the status, then at most one buffer of body.
    if (update::https_get_status(&ctx) == 200) {
      std::vector<char> body(update::kPostReplyMax);
      const int got = update::https_read_content(&ctx, body.data(), body.size());
      Check(got >= 0 && static_cast<std::size_t>(got) <= body.size());
    }
  } else {
    // The installer: the header's length, then that much body into a file.
    int status = 0;
    const std::int64_t expected = update::https_read_header(&ctx, &status);
    Check(expected >= -1 && expected <= update::kContentLengthMax);
    if (expected > 0) {
      const std::string path = fuzz::ScratchDir() + "/installer.part";
      const std::int64_t saved =
          update::https_read_to_file(&ctx, path.c_str(), expected, Progress, 0);
      Check(saved <= expected);
      struct stat st {};
      if (saved >= 0) Check(::stat(path.c_str(), &st) == 0 && st.st_size == saved);
    }
  }
  ctx.ssl = nullptr;  // the pair lives on
  Drain(pair.client);
  return 0;
}
