// SHA-256 and random bytes from the system's own cryptography: OpenSSL on
// Linux, CNG (BCrypt) on Windows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace drivesim {

inline constexpr std::size_t kSha256Size = 32;

std::array<std::uint8_t, kSha256Size> Sha256(const void* data, std::size_t size);

// Fills `size` bytes from the system's random generator; aborts rather than
// hand out a predictable salt.
void FillRandom(std::uint8_t* out, std::size_t size);

}  // namespace drivesim
