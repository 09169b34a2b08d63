/*
 * Computes MD5 through BCrypt, using one algorithm provider opened for the whole process and one
 * hash object per Md5 made in the constructor. A null hash handle marks the object as spent; Drop
 * destroys the handle after a failed update or after Finish, and from then on both calls answer
 * false.
 */
#include "platform/md5.h"

#include "platform/win/windows_api.h"

#include <limits>

namespace platform {

struct Md5::State {
  BCRYPT_HASH_HANDLE hash = nullptr;
  ~State() {
    if (hash) ::BCryptDestroyHash(hash);
  }
  void Drop() {
    if (hash) ::BCryptDestroyHash(hash);
    hash = nullptr;
  }
};

namespace {

// Opened once and kept for the process: providers are meant to be shared.
BCRYPT_ALG_HANDLE Md5Provider() {
  // A function-local static is initialized once, even when several threads call at once; a failed
  // open stays null and is not retried.
  static const BCRYPT_ALG_HANDLE provider = [] {
    BCRYPT_ALG_HANDLE opened = nullptr;
    if (!BCRYPT_SUCCESS(
            ::BCryptOpenAlgorithmProvider(&opened, BCRYPT_MD5_ALGORITHM, nullptr, 0)))
      opened = nullptr;
    return opened;
  }();
  return provider;
}

}  // namespace

Md5::Md5() : state_(std::make_unique<State>()) {
  // The provider keeps the hash object itself: no buffer of ours to size.
  const BCRYPT_ALG_HANDLE provider = Md5Provider();
  if (provider == nullptr ||
      !BCRYPT_SUCCESS(::BCryptCreateHash(provider, &state_->hash, nullptr, 0, nullptr, 0, 0)))
    state_->hash = nullptr;
}

Md5::~Md5() = default;

bool Md5::Update(const void* data, std::size_t size) {
  // BCryptHashData's input parameter is a non-const pointer, so the const is cast away.
  auto* bytes = static_cast<UCHAR*>(const_cast<void*>(data));
  while (state_->hash && size > 0) {
    // BCryptHashData takes a ULONG length, so a larger size goes in pieces: a size of 2^32+9 gives
    // 4294967295 bytes, then 10.
    const ULONG part = static_cast<ULONG>(
        size < std::numeric_limits<ULONG>::max() ? size : std::numeric_limits<ULONG>::max());
    if (!BCRYPT_SUCCESS(::BCryptHashData(state_->hash, bytes, part, 0))) state_->Drop();
    bytes += part;
    size -= part;
  }
  return state_->hash != nullptr;
}

bool Md5::Finish(Digest* digest) {
  if (!state_->hash) return false;
  const bool done =
      BCRYPT_SUCCESS(::BCryptFinishHash(state_->hash, digest->data(), 16, 0));
  state_->Drop();
  return done;
}

}  // namespace platform
