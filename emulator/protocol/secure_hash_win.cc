/*
 * Computes SHA-256 and random bytes through Windows CNG, opening a SHA-256 provider for each hash
 * and closing it afterwards. A failure of the provider, the hash or the generator aborts the
 * process.
 */
#include "platform/win/windows_api.h"
// After windows.h: bcrypt.h needs its types.
#include <bcrypt.h>

#include <cstdlib>

#include "emulator/protocol/secure_hash.h"

namespace drivesim {

std::array<std::uint8_t, kSha256Size> Sha256(const void* data, std::size_t size) {
  std::array<std::uint8_t, kSha256Size> digest{};
  // BCRYPT_SHA256_ALG_HANDLE needs Windows 10; an opened provider serves older ones too.
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  if (!BCRYPT_SUCCESS(::BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)))
    std::abort();
  const NTSTATUS status =
      ::BCryptHash(algorithm, nullptr, 0, static_cast<PUCHAR>(const_cast<void*>(data)),
                   static_cast<ULONG>(size), digest.data(), static_cast<ULONG>(digest.size()));
  ::BCryptCloseAlgorithmProvider(algorithm, 0);
  if (!BCRYPT_SUCCESS(status)) std::abort();
  return digest;
}

void FillRandom(std::uint8_t* out, std::size_t size) {
  // A null algorithm handle with BCRYPT_USE_SYSTEM_PREFERRED_RNG draws from the system's preferred
  // generator without opening a provider.
  if (!BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, out, static_cast<ULONG>(size),
                                        BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
    std::abort();
}

}  // namespace drivesim
