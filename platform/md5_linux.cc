/*
 * Feeds data into an OpenSSL MD5 digest context kept in State. A null context means the object is
 * spent: a failed init or update frees it, and Finish frees it after one use, so every later call
 * answers false.
 */
#include "platform/md5.h"

#include <openssl/evp.h>

namespace platform {

struct Md5::State {
  EVP_MD_CTX* context = nullptr;
  ~State() { EVP_MD_CTX_free(context); }
};

Md5::Md5() : state_(std::make_unique<State>()) {
  state_->context = EVP_MD_CTX_new();
  if (state_->context && EVP_DigestInit_ex(state_->context, EVP_md5(), nullptr) != 1) {
    EVP_MD_CTX_free(state_->context);
    state_->context = nullptr;
  }
}

Md5::~Md5() = default;

bool Md5::Update(const void* data, std::size_t size) {
  if (!state_->context) return false;
  if (size == 0 || EVP_DigestUpdate(state_->context, data, size) == 1) return true;
  EVP_MD_CTX_free(state_->context);
  state_->context = nullptr;
  return false;
}

bool Md5::Finish(Digest* digest) {
  if (!state_->context) return false;
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  // Only a full 16-byte result counts, and the context is freed whether or not it succeeded.
  const bool done = EVP_DigestFinal_ex(state_->context, out, &size) == 1 && size == 16;
  EVP_MD_CTX_free(state_->context);
  state_->context = nullptr;
  if (!done) return false;
  for (unsigned i = 0; i < 16; ++i) (*digest)[i] = out[i];
  return true;
}

}  // namespace platform
