/*
 * Computes SHA-256 with OpenSSL's one-shot digest call and fills random bytes from OpenSSL's
 * generator, aborting the process when the generator reports anything but success.
 */
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdlib>

#include "emulator/protocol/secure_hash.h"

namespace drivesim {

std::array<std::uint8_t, kSha256Size> Sha256(const void* data, std::size_t size) {
  std::array<std::uint8_t, kSha256Size> digest{};
  unsigned int digest_size = 0;
  EVP_Digest(data, size, digest.data(), &digest_size, EVP_sha256(), nullptr);
  return digest;
}

void FillRandom(std::uint8_t* out, std::size_t size) {
  if (RAND_bytes(out, static_cast<int>(size)) != 1) std::abort();
}

}  // namespace drivesim
